// SPDX-License-Identifier: MIT
#include "url/idna.hpp"

#include "url/host.hpp"
#include "url/idna_backend.hpp"
#include "url/percent_encoding.hpp"

namespace lindra::url {
namespace {

// U+1E9E maps to U+00DF in current UTS 46 data; the ICU of Debian 12 (72) still maps it to "ss",
// a different host rather than a refusal, so it is mapped before ICU sees the domain.
std::string premap(std::string_view domain) {
  constexpr std::string_view kCapitalSharpS = "\xE1\xBA\x9E";
  std::string out(domain);
  for (auto at = out.find(kCapitalSharpS); at != std::string::npos; at = out.find(kCapitalSharpS, at)) {
    out.replace(at, kCapitalSharpS.size(), "\xC3\x9F");
  }
  return out;
}

lindra::Result<std::string> finish(std::string result) {
  if (result.empty()) return lindra::fail("invalid host (empty after IDNA processing)");
  for (char c : result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return lindra::fail("invalid host (forbidden domain code point)");
    }
  }
  return result;
}

}  // namespace

// Punycode coding is quadratic in the label length and every domain costs a library call with
// buffers of its size, so a hostile multi-megabyte host could stall the parser. No domain this
// long can be looked up (DNS allows 253 octets), so such hosts are refused rather than processed.
constexpr std::size_t kMaxIdnaDomainBytes = 4096;

const IdnaLibrary& idna_library() {
  static const IdnaLibrary library = platform_idna_library();
  return library;
}

lindra::Result<std::string> domain_to_ascii(std::string_view domain) {
  // The URL parser only lower-cases an all-ASCII domain, "xn--" labels included.
  if (is_ascii(domain)) return finish(to_ascii_lower(domain));
  if (domain.size() > kMaxIdnaDomainBytes) return lindra::fail("invalid domain (too long for IDNA processing)");

  // ASCII maps to itself (upper case aside), so a forbidden ASCII code point fails the final check
  // anyway, except '<' and '>', which compose with a following U+0338 into an allowed code point.
  // Refusing them now also keeps NUL away from IDNA libraries that take NUL-terminated strings.
  for (char c : domain) {
    if (c != '<' && c != '>' && is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return lindra::fail("invalid host (forbidden domain code point)");
    }
  }

  auto result = platform_domain_to_ascii(premap(domain));
  if (!result) return std::unexpected(result.error());
  return finish(std::move(*result));
}

}  // namespace lindra::url
