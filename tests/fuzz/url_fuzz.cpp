// The URL parser, alone and against a base. The input is "<input>\n<base>" (no newline: no
// base). Newlines inside a URL are stripped by the parser anyway, so nothing is lost by using
// one as the separator.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "url/url.hpp"

namespace {

using lindra::fuzz::require;
using lindra::url::Url;

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 0x7E || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

// What holds for any URL the parser gives: its serialisation is printable ASCII (spaces can
// stay in opaque paths), reparses to itself (alone and against any base), and is put together from its parts.
void check_parsed(const Url& url) {
  const std::string& href = url.href();
  require(is_ascii(href), "a serialised URL is printable ASCII");
  const auto again = Url::parse(href);
  require(again.has_value(), "a serialised URL parses");
  require(again->href() == href, "a serialised URL reparses to itself");
  const auto against_itself = Url::parse(href, &url);
  require(against_itself && against_itself->href() == href, "an absolute URL ignores its base");
  require(href.starts_with(url.protocol()), "the scheme comes first");
  std::string tail;
  if (const auto query = url.query_view()) tail.append("?").append(*query);
  if (const auto fragment = url.fragment_view()) tail.append("#").append(*fragment);
  require(href.ends_with(tail), "query and fragment come last");
  const auto fragment = url.fragment_view().value_or("");
  require(url.hash() == (fragment.empty() ? "" : "#" + std::string(fragment)), "the hash getter");
  const auto query = url.query_view().value_or("");
  require(url.search() == (query.empty() ? "" : "?" + std::string(query)), "the search getter");
  (void)url.origin().serialize();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = lindra::fuzz::as_text(data, size);
  const std::string_view input = lindra::fuzz::take_until(rest, '\n');
  const std::string_view base_text = rest;

  if (const auto alone = Url::parse(input)) check_parsed(*alone);
  if (const auto base = Url::parse(base_text)) {
    check_parsed(*base);
    if (const auto relative = Url::parse(input, &*base)) check_parsed(*relative);
  }
  return 0;
}
