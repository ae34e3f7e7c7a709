/*
 * Builds a bridge request for tests and edits its headers by name; valid_post returns a fresh
 * HttpRequest by value, so changing it in one test cannot affect another.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bridge/http_message.hpp"

namespace lindra::bridge::testing_support {

inline constexpr std::string_view kKey = "q7{Vx.Ra3]B!nK0z@Lm9";

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }
inline std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A request-channel POST that reads without error, for tests to change one thing in.
inline HttpRequest valid_post(std::string_view command_path = "plugin%3Awindow%7Cscale_factor") {
  HttpRequest request;
  request.method = "POST";
  // The path goes in as given, so callers percent-encode it themselves: the default decodes to
  // plugin:window|scale_factor.
  request.url = "lindra-ipc://localhost/" + std::string(command_path);
  request.headers = {
      {"Content-Type", "application/json"},
      {"Lindra-Callback", "11"},
      {"Lindra-Error", "22"},
      {"Lindra-Invoke-Key", std::string(kKey)},
      {"Origin", "https://lms.example"},
  };
  request.body = bytes_of("{}");
  return request;
}

inline void remove_header(HttpRequest& request, std::string_view name) {
  // Every matching entry goes, so a repeated header disappears entirely.
  std::erase_if(request.headers, [&](const auto& h) { return header_name_equals(h.first, name); });
}

inline void set_header(HttpRequest& request, std::string_view name, std::string_view value) {
  // Without this, a header already present would be listed twice.
  remove_header(request, name);
  request.headers.emplace_back(std::string(name), std::string(value));
}

}  // namespace lindra::bridge::testing_support
