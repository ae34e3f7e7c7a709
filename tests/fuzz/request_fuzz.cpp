// Requests on the bridge's URL scheme, as a page can shape them. The input reads like an HTTP
// request: "METHOD /path" on the first line, "Name: value" lines, an empty line, the body.
#include <cstdint>
#include <vector>

#include "bridge/request_reader.hpp"
#include "bridge_fixture.hpp"
#include "fuzz_support.hpp"
#include "url/utf8.hpp"

namespace {

using lindra::bridge::find_header;
using lindra::bridge::HttpRequest;
using lindra::bridge::HttpResponse;
using lindra::fuzz::require;

// Builds an HTTP request from the input, hands it to the shared bridge and checks the collected
// answers against what the method, a second reading of the request and the key call for. The cases
// are settled in order: OPTIONS gets 200, other methods except POST get 405, an unreadable request
// 500, a wrong key nothing, and the right key a 200 that carries a refusal. Each case returns, so
// the checks after it can rely on it being ruled out.
HttpRequest request_from(std::string_view input) {
  using lindra::fuzz::take_until;
  HttpRequest request;
  std::string_view line = take_until(input, '\n');
  request.method = std::string(take_until(line, ' '));
  request.url = "lindra-ipc://localhost" + std::string(line);
  while (!input.empty()) {
    std::string_view field = take_until(input, '\n');
    if (field.empty()) break;
    const std::string_view name = take_until(field, ':');
    // Only one space is dropped, so further ones stay in the value. A line without a colon becomes
    // a name with an empty value.
    if (field.starts_with(' ')) field.remove_prefix(1);
    request.headers.emplace_back(name, field);
  }
  request.body.assign(input.begin(), input.end());
  return request;
}

std::string_view body_text(const HttpResponse& response) {
  return {reinterpret_cast<const char*>(response.body.data()), response.body.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& fixture = lindra::fuzz::BridgeFixture::get();
  const HttpRequest request = request_from(lindra::fuzz::as_text(data, size));

  std::vector<HttpResponse> responses;
  fixture.bridge.handle_request(request, lindra::bridge::WebViewLabels{"main", "main"},
                                [&](HttpResponse r) { responses.push_back(std::move(r)); });
  require(responses.size() <= 1, "a request is answered at most once");

  // This also passes with no answer at all, which is right for a wrong key.
  for (const auto& response : responses) {
    require(find_header(response.headers, "Access-Control-Allow-Origin") == "*",
            "every answer may be read by any origin");
  }
  // The comparison is case-sensitive: "options" is not a preflight and must get the 405 below.
  if (request.method == "OPTIONS") {
    require(responses.size() == 1 && responses[0].status == 200, "a preflight is allowed");
    return 0;
  }
  if (request.method != "POST") {
    require(responses.size() == 1 && responses[0].status == 405, "other methods get 405");
    return 0;
  }

  const auto read = lindra::bridge::read_request(request);
  if (!read) {
    require(responses.size() == 1 && responses[0].status == 500, "a reading error is a 500");
    require(body_text(responses[0]) == read.error().message, "the 500 carries the reading error");
    require(find_header(responses[0].headers, "Lindra-Response") == std::nullopt,
            "a reading error is no command answer");
    return 0;
  }
  require(lindra::url::is_valid_utf8(read->command), "command names are UTF-8");
  if (read->bridge_key != lindra::fuzz::kBridgeKey) {
    require(responses.empty(), "a wrong key gets no answer");
    return 0;
  }
  require(responses.size() == 1 && responses[0].status == 200, "a good key gets a 200");
  const auto& response = responses[0];
  // The status is 200 even for a refused command, so the outcome is read from this header.
  require(find_header(response.headers, "Lindra-Response") == "error", "nothing is granted");
  require(find_header(response.headers, "Content-Type") == "application/json", "refusals are JSON");
  const auto answer = nlohmann::json::parse(body_text(response), nullptr, false);
  require(!answer.is_discarded(), "the answer is JSON");
  require(lindra::fuzz::is_refusal_of(answer, read->command), "the answer is a refusal of the command");
  return 0;
}
