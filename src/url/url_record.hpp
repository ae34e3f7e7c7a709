// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace lindra::url {

// The mutable URL record the parser fills. A non-opaque path is kept as one string of
// "/segment" items, so "shorten" is a cut at the last '/' and an empty list is "".
struct UrlRecord {
  std::string scheme;  // set through set_scheme(), which keeps is_special in step
  bool is_special = false;
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialised host
  std::optional<std::uint16_t> port;
  std::string path;
  bool opaque_path = false;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  void set_scheme(std::string_view s);
  bool special() const { return is_special; }
  void shorten_path();

  // Takes the parts of an existing URL (a base).
  void copy_credentials_and_host(const Url& from);
  void copy_path(const Url& from);
  void copy_query(const Url& from);

  Url serialize() const;
};

// Default port of a special scheme, or nothing.
std::optional<std::uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

}  // namespace lindra::url
