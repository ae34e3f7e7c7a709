// SPDX-License-Identifier: MIT
#include "url/host.hpp"

#include <array>

#include "url/idna.hpp"
#include "url/ip_address.hpp"
#include "url/percent_encoding.hpp"
#include "url/utf8.hpp"

namespace lindra::url {
namespace {

lindra::Result<std::string> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    // '%' is not in the host table, so escapes already in an opaque host pass this check.
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      return lindra::fail("invalid host (forbidden code point in host)");
    }
  }
  std::string out;
  out.reserve(input.size());
  append_encoded(out, input, EncodeSet::kC0Control);
  return out;
}

}  // namespace

namespace {

struct ForbiddenTables {
  std::array<bool, 256> host{};
  std::array<bool, 256> domain{};
};

constexpr ForbiddenTables kForbidden = [] {
  ForbiddenTables t;
  // The explicit length keeps the leading NUL; a conversion from a plain C string would stop there
  // and yield no characters.
  for (unsigned char c : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17)) t.host[c] = true;
  t.domain = t.host;
  for (int c = 0; c <= 0x1F; ++c) t.domain[static_cast<std::size_t>(c)] = true;
  // Domains are checked after percent-decoding, so a '%' here is literal: "%25" decodes to "%" and
  // is refused.
  t.domain['%'] = true;
  t.domain[0x7F] = true;
  return t;
}();

}  // namespace

bool is_forbidden_host_code_point(unsigned char c) { return kForbidden.host[c]; }

bool is_forbidden_domain_code_point(unsigned char c) { return kForbidden.domain[c]; }

lindra::Result<std::string> parse_host(std::string_view input, bool is_opaque) {
  // Brackets are tested before is_opaque, so both kinds of host accept IPv6: "[::1]" passes "::1"
  // to parse_ipv6.
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return lindra::fail("invalid IPv6 address (unclosed bracket)");
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(address.error());
    return serialize_ipv6(*address);
  }
  if (is_opaque) return parse_opaque_host(input);

  // Percent-decoding can produce any bytes; decoding them as UTF-8 turns the ill-formed ones into
  // U+FFFD, which domain-to-ASCII then refuses. Without '%' the input is already well-formed.
  std::string decoded;
  // Views either input or decoded, which is declared outside the branch so that it outlives the
  // view.
  std::string_view domain = input;
  if (input.find('%') != std::string_view::npos) {
    decoded = percent_decode(input);
    if (!is_valid_utf8(decoded)) decoded = repair_utf8(decoded);
    domain = decoded;
  }
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return std::unexpected(ascii.error());
  if (ends_in_a_number(*ascii)) {
    auto address = parse_ipv4(*ascii);
    if (!address) return std::unexpected(address.error());
    return serialize_ipv4(*address);
  }
  return std::move(*ascii);
}

}  // namespace lindra::url
