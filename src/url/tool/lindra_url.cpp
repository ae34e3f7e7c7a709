// SPDX-License-Identifier: MIT
// Reads JSON lines {"input": "...", "base": "..."} ("base" optional or null) on standard input
// and writes one JSON line per input: the URL's parts, or {"failure":true}. A line that is not
// such an object gets {"error": "..."} and makes the exit status 1. `lindra-url --idna` prints the
// library that does UTS 46 for hosts in this process instead ("ICU 72.1").
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "url/idna.hpp"
#include "url/url.hpp"

namespace {

using json = nlohmann::ordered_json;
using lindra::url::Url;

struct Request {
  std::string input;
  std::optional<std::string> base;
};

lindra::Result<Request> read_request(const std::string& line) {
  json doc = json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return lindra::fail("not valid JSON");
  if (!doc.is_object()) return lindra::fail("not a JSON object");
  const auto input = doc.find("input");
  if (input == doc.end() || !input->is_string()) return lindra::fail("\"input\" must be a string");
  Request request{input->get<std::string>(), std::nullopt};
  if (const auto base = doc.find("base"); base != doc.end() && !base->is_null()) {
    if (!base->is_string()) return lindra::fail("\"base\" must be a string or null");
    request.base = base->get<std::string>();
  }
  return request;
}

json describe(const Request& request) {
  std::optional<Url> base;
  if (request.base) {
    auto parsed_base = Url::parse(*request.base);
    if (!parsed_base) return json{{"failure", true}};
    base = std::move(*parsed_base);
  }
  const auto url = Url::parse(request.input, base ? &*base : nullptr);
  if (!url) return json{{"failure", true}};
  return json{
      {"href", url->href()},
      {"origin", url->origin().serialize()},
      {"protocol", url->protocol()},
      {"username", url->username()},
      {"password", url->password()},
      {"host", url->host()},
      {"hostname", std::string(url->hostname())},
      {"port", url->port()},
      {"pathname", url->pathname()},
      {"search", url->search()},
      {"hash", url->hash()},
  };
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc == 2 && std::string_view(argv[1]) == "--idna") {
    std::cout << lindra::url::idna_library().name << '\n';
    return 0;
  }
  if (argc != 1) {
    std::cerr << "usage: lindra-url [--idna] < requests.jsonl\n";
    return 2;
  }
  int status = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const auto request = read_request(line);
    json answer;
    if (request) {
      answer = describe(*request);
    } else {
      answer = json{{"error", request.error().message}};
      status = 1;
    }
    // The parts of a URL are ASCII; the replacement handler only matters for echoed errors.
    std::cout << answer.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
  }
  return status;
}
