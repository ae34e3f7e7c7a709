// lindra-packaging-facts: prints, as JSON on standard output, what the packaging scripts need from
// the program's own configuration record, so that the installers and the Debian package take
// names, version, icons and installer options from the record instead of retyping them.
#include <cstdio>
#include <iostream>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "app/app_context.hpp"

namespace {

using nlohmann::json;
using namespace lindra;

// The Windows version block names the maker from the identifier when no publisher is configured:
// its middle label, "tarvolearn" in "com.tarvolearn.lindradesktop".
std::string publisher_of(const config::AppConfig& config) {
  if (config.bundle.publisherName) return *config.bundle.publisherName;
  const auto& id = config.identifier;
  const auto first = id.find('.');
  if (first == std::string::npos) return id;
  const auto second = id.find('.', first + 1);
  return id.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

json web_runtime_of(const config::WebRuntimeInstall& mode) {
  namespace wr = config::web_runtime;
  return std::visit(
      [](const auto& m) -> json {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, wr::Skip>) return {{"mode", "skip"}};
        if constexpr (std::is_same_v<M, wr::DownloadBootstrapper>)
          return {{"mode", "downloadBootstrapper"}, {"silent", m.silent}};
        if constexpr (std::is_same_v<M, wr::EmbedBootstrapper>)
          return {{"mode", "embedBootstrapper"}, {"silent", m.silent}};
        if constexpr (std::is_same_v<M, wr::OfflineInstaller>)
          return {{"mode", "offlineInstaller"}, {"silent", m.silent}};
        if constexpr (std::is_same_v<M, wr::FixedRuntime>)
          return {{"mode", "fixedRuntime"}, {"path", m.path.generic_string()}};
      },
      mode);
}

json package_kinds_of(const config::PackageKinds& kinds) {
  return std::visit(
      [](const auto& k) -> json {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, config::AllPackageKinds>) {
          return "all";
        } else if constexpr (std::is_same_v<K, config::PackageKind>) {
          return json::array({config::package_kind_name(k)});
        } else {
          json names = json::array();
          for (auto kind : k) names.push_back(config::package_kind_name(kind));
          return names;
        }
      },
      kinds);
}

// Settings that the packaging scripts do not build. All are unset in this program; should one be
// set, the scripts stop rather than make a package that silently ignores it.
json unsupported_settings(const config::PackagingSettings& bundle) {
  const auto& windows = bundle.windowsInstaller;
  json names = json::array();
  if (bundle.updateArtifacts) names.push_back("updateArtifacts");
  if (bundle.extraResources) names.push_back("extraResources");
  if (bundle.fileTypeAssociations) names.push_back("fileTypeAssociations");
  if (bundle.sidecarPrograms) names.push_back("sidecarPrograms");
  if (bundle.licenceFile) names.push_back("licenceFile");
  // The digest, certificate thumbprint and timestamp server are used when a certificate is given
  // at packaging time (make-installers); a signing command of the configuration's own is not.
  if (windows.customSigner) names.push_back("windowsInstaller.customSigner");
  if (windows.msiSettings) names.push_back("windowsInstaller.msiSettings");
  if (windows.nsisSettings) names.push_back("windowsInstaller.nsisSettings");
  return names;
}

template <class T>
json optional_text(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

}  // namespace

int main() {
  auto context = app::build_app_context(config::AssetTable{});
  if (!context) {
    std::fprintf(stderr, "lindra-packaging-facts: %s\n", context.error().message.c_str());
    return 1;
  }
  const auto& config = context->config;
  const auto& product = context->product;
  const auto& bundle = config.bundle;
  const auto& windows = bundle.windowsInstaller;

  json pre_release = json::array();
  for (const auto& id : product.version.pre_release) {
    pre_release.push_back(std::visit([](const auto& v) { return json(v); }, id));
  }

  const json facts = {
      {"productName", product.name},
      {"version", product.version.to_string()},
      {"versionParts", {product.version.major, product.version.minor, product.version.patch}},
      {"preRelease", pre_release},
      {"identifier", config.identifier},
      {"description", product.description},
      {"authors", product.authors},
      {"packageName", product.packageName},
      {"publisher", publisher_of(config)},
      {"homePageUrl", optional_text(bundle.homePageUrl)},
      {"copyrightText", optional_text(bundle.copyrightText)},
      {"appCategory", optional_text(bundle.appCategory)},
      {"summary", optional_text(bundle.summary)},
      {"fullDescription", optional_text(bundle.fullDescription)},
      {"enabled", bundle.enabled},
      {"packageKinds", package_kinds_of(bundle.packageKinds)},
      {"iconFiles", bundle.iconFiles},
      {"windowsInstaller",
       {
           {"webRuntimeInstall", web_runtime_of(windows.webRuntimeInstall)},
           {"permitDowngrade", windows.permitDowngrade},
           {"signingDigest", optional_text(windows.signingDigest)},
           {"signingCertificate", optional_text(windows.signingCertificate)},
           {"timestampServer", optional_text(windows.timestampServer)},
           {"timestampProtocolFlag", windows.timestampProtocolFlag},
       }},
      {"unsupportedSettings", unsupported_settings(bundle)},
  };
  try {
    std::cout << facts.dump(2) << '\n';
  } catch (const json::exception& error) {  // text that is not UTF-8
    std::fprintf(stderr, "lindra-packaging-facts: %s\n", error.what());
    return 1;
  }
  return std::cout.good() ? 0 : 1;
}
