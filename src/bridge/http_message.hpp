#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lindra::bridge {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// A request on the bridge's URL scheme as the engine adapter hands it over.
struct HttpRequest {
  std::string method;
  std::string url;
  HeaderList headers;
  std::vector<std::uint8_t> body;
};

// The answer the engine adapter sends back for one HttpRequest.
struct HttpResponse {
  int status = 200;
  HeaderList headers;
  std::vector<std::uint8_t> body;
};

// ASCII case-insensitive comparison, as header names compare.
bool header_name_equals(std::string_view a, std::string_view b);

// The value of the first field named `name` (case-insensitive), or none.
std::optional<std::string_view> find_header(std::span<const std::pair<std::string, std::string>> headers,
                                            std::string_view name);

}  // namespace lindra::bridge
