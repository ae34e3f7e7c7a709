#include "bridge/http_message.hpp"

namespace lindra::bridge {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

bool header_name_equals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::optional<std::string_view> find_header(std::span<const std::pair<std::string, std::string>> headers,
                                            std::string_view name) {
  for (const auto& [field, value] : headers) {
    if (header_name_equals(field, name)) return std::string_view(value);
  }
  return std::nullopt;
}

}  // namespace lindra::bridge
