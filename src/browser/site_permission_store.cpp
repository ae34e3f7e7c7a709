#include "browser/site_permission_store.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "url/url.hpp"

namespace lindra::browser {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr int kFileVersion = 1;
constexpr std::string_view kAllow = "allow";
constexpr std::string_view kBlock = "block";

std::string_view answer_text(SitePermissionAnswer answer) { return answer == SitePermissionAnswer::allow ? kAllow : kBlock; }

using Sites = std::map<std::string, std::map<std::string, SitePermissionAnswer, std::less<>>, std::less<>>;

// The sites the text holds, or what is wrong with it.
Result<Sites> parse_sites(const std::string& text) {
  const json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return fail("it is not JSON");
  if (!document.is_object()) return fail("it is not a JSON object");
  const auto version = document.find("version");
  if (version == document.end() || !version->is_number_integer() || *version != kFileVersion) {
    return fail("its \"version\" is not 1");
  }
  const auto sites = document.find("sites");
  if (sites == document.end() || !sites->is_object()) return fail("it has no \"sites\" object");
  Sites read;
  for (const auto& [origin, kinds] : sites->items()) {
    if (permission_origin(origin) != origin) return fail("\"" + origin + "\" is not an origin");
    if (!kinds.is_object()) return fail("the answers of " + origin + " are not an object");
    auto& answers = read[origin];
    for (const auto& [name, answer] : kinds.items()) {
      if (!permission_kind_named(name)) return fail("\"" + name + "\" is not a permission");
      const std::string word = answer.is_string() ? answer.get<std::string>() : std::string();
      if (word == kAllow) {
        answers[name] = SitePermissionAnswer::allow;
      } else if (word == kBlock) {
        answers[name] = SitePermissionAnswer::block;
      } else {
        return fail("the answer of " + origin + " for " + name + " is neither \"allow\" nor \"block\"");
      }
    }
  }
  return read;
}

// A name beside `file` that nothing holds yet: the damaged name, then with -2, -3, ...
std::optional<fs::path> free_damaged_name(const fs::path& folder) {
  for (int number = 1; number < 1000; ++number) {
    std::string name(SitePermissionStore::kDamagedName);
    if (number > 1) {
      name += '-';
      name += std::to_string(number);
    }
    std::error_code error;
    if (!fs::exists(fs::symlink_status(folder / name, error))) {
      if (!error || error == std::errc::no_such_file_or_directory) return folder / name;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> permission_origin(std::string_view page_url) {
  const auto origin = url::web_origin(page_url);
  if (!origin) return std::nullopt;
  return origin->serialize();
}

SitePermissionStore::SitePermissionStore(std::optional<fs::path> folder) : m_folder(std::move(folder)) {}

Result<void> SitePermissionStore::load() {
  m_sites.clear();
  if (!m_folder) return {};
  const fs::path file = *m_folder / kFileName;
  std::error_code error;
  const auto status = fs::status(file, error);
  if (status.type() == fs::file_type::not_found) return {};

  std::string problem;
  if (error) {
    problem = "it cannot be looked at (" + error.message() + ")";
  } else if (!fs::is_regular_file(status)) {
    problem = "it is not a file";
  } else if (std::ifstream in(file, std::ios::binary); !in) {
    problem = "it cannot be opened";
  } else {
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      problem = "it cannot be read";
    } else if (auto sites = parse_sites(text)) {
      m_sites = std::move(*sites);
      return {};
    } else {
      problem = sites.error().message;
    }
  }

  // What the user answered before is in there, possibly readable by hand: keep it.
  const std::string head = "Remembered site permissions in " + file.string() + " were not used: " + problem;
  if (const auto aside = free_damaged_name(*m_folder)) {
    fs::rename(file, *aside, error);
    if (!error) return fail(head + "; the file was kept as " + aside->string());
  }
  m_writable = false;
  return fail(head + "; the file could not be moved aside (" + error.message() +
              "), so answers are not saved until the program starts again");
}

std::optional<SitePermissionAnswer> SitePermissionStore::settled_answer(const std::optional<std::string>& origin,
                                                                SitePermissionKind kind) const {
  if (!origin) return SitePermissionAnswer::block;
  switch (permission_policy(kind)) {
    case SitePermissionPolicy::ask_and_remember:
      return remembered(*origin, kind);
    case SitePermissionPolicy::ask_each_time:
      return std::nullopt;
    case SitePermissionPolicy::follow_media:
      return remembered(*origin, SitePermissionKind::camera) == SitePermissionAnswer::allow ||
                     remembered(*origin, SitePermissionKind::microphone) == SitePermissionAnswer::allow
                 ? SitePermissionAnswer::allow
                 : SitePermissionAnswer::block;
    case SitePermissionPolicy::allow:
      return SitePermissionAnswer::allow;
    case SitePermissionPolicy::deny:
      break;
  }
  return SitePermissionAnswer::block;
}

std::optional<SitePermissionAnswer> SitePermissionStore::remembered(std::string_view origin, SitePermissionKind kind) const {
  if (kind == SitePermissionKind::camera_and_microphone) {
    const auto camera = remembered(origin, SitePermissionKind::camera);
    const auto microphone = remembered(origin, SitePermissionKind::microphone);
    if (camera == SitePermissionAnswer::block || microphone == SitePermissionAnswer::block) return SitePermissionAnswer::block;
    if (camera == SitePermissionAnswer::allow && microphone == SitePermissionAnswer::allow) return SitePermissionAnswer::allow;
    return std::nullopt;
  }
  const auto name = permission_name(kind);
  const auto site = m_sites.find(origin);
  if (!name || site == m_sites.end()) return std::nullopt;
  const auto answer = site->second.find(*name);
  if (answer == site->second.end()) return std::nullopt;
  return answer->second;
}

Result<void> SitePermissionStore::remember(std::string_view origin, SitePermissionKind kind, SitePermissionAnswer answer) {
  if (permission_policy(kind) != SitePermissionPolicy::ask_and_remember) return {};
  if (kind == SitePermissionKind::camera_and_microphone) {
    m_sites[std::string(origin)]["camera"] = answer;
    m_sites[std::string(origin)]["microphone"] = answer;
  } else if (const auto name = permission_name(kind)) {
    m_sites[std::string(origin)][std::string(*name)] = answer;
  }
  return save();
}

Result<void> SitePermissionStore::forget(std::string_view origin) {
  const auto site = m_sites.find(origin);
  if (site == m_sites.end()) return {};
  m_sites.erase(site);
  return save();
}

std::vector<std::string> SitePermissionStore::origins_with(SitePermissionKind kind, SitePermissionAnswer answer) const {
  std::vector<std::string> origins;
  for (const auto& [origin, answers] : m_sites) {
    if (remembered(origin, kind) == answer) origins.push_back(origin);
  }
  return origins;
}

Result<void> SitePermissionStore::save() const {
  if (!m_folder) return {};
  const fs::path file = *m_folder / kFileName;
  if (!m_writable) return fail("Site permissions were not saved: " + file.string() + " is kept as it was");
  json sites = json::object();
  for (const auto& [origin, answers] : m_sites) {
    json kinds = json::object();
    for (const auto& [name, answer] : answers) kinds[name] = answer_text(answer);
    sites[origin] = std::move(kinds);
  }
  const std::string text = json{{"version", kFileVersion}, {"sites", std::move(sites)}}.dump(2) + "\n";

  // A rename within one folder replaces the file in one step, on both platforms.
  const fs::path temp = *m_folder / kTempName;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();  // flushes; a full disk shows here
    if (!out) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      return fail("Site permissions were not saved: " + temp.string() + " could not be written");
    }
  }
  std::error_code error;
  fs::rename(temp, file, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return fail("Site permissions were not saved: " + temp.string() + " could not replace " + file.string() + " (" +
                error.message() + ")");
  }
  return {};
}

}  // namespace lindra::browser
