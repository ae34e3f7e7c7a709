// Texts posted on the message channel: the reader, the invoke check and the answer script.
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/bridge_names.hpp"
#include "bridge/message_reader.hpp"
#include "bridge_fixture.hpp"
#include "fuzz_support.hpp"
#include "script_checks.hpp"

namespace {

using lindra::fuzz::require;

constexpr std::string_view kPageUrl = "https://127.0.0.1:48443/course/7";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& fixture = lindra::fuzz::BridgeFixture::get();
  const std::string_view text = lindra::fuzz::as_text(data, size);

  std::vector<std::string> scripts;
  std::vector<nlohmann::json> replies;
  // The callback fills local lists by reference, and the checks below count on the reply having
  // come before this call returns.
  fixture.bridge.handle_message(text, kPageUrl, {"main", "main"}, [&](lindra::bridge::MessageReply r) {
    scripts.push_back(r.script());
    // The data form carries the same reply: it is JSON whatever the page sent.
    replies.push_back(nlohmann::json::parse(r.json(), nullptr, false));
    require(!replies.back().is_discarded(), "the reply's data form is JSON");
  });
  require(scripts.size() <= 1, "a message is answered at most once");

  const auto message = lindra::bridge::read_message(text);
  if (!message) {
    require(scripts.size() == 1, "a malformed message is reported");
    const auto logged = lindra::fuzz::console_error_argument(scripts[0]);
    require(logged.has_value(), "the report is a console.error call with a JSON argument");
    require(logged->is_string(), "the report is a text");
    require(replies[0] == nlohmann::json{{"consoleError", *logged}}, "both forms report the same text");
    return 0;
  }
  if (message->bridge_key != lindra::fuzz::kBridgeKey) {
    require(scripts.empty(), "a wrong key gets no answer");
    return 0;
  }
  require(scripts.size() == 1, "a good key gets an answer");
  const auto call = lindra::fuzz::run_callback_call(scripts[0]);
  require(call.has_value(), "the answer is a run-callback call with a JSON argument");
  // With error 8 and command x, the script must carry id 8, and the data form
  // {"callback":8,"value":"Command x not found"} or another of the refusal texts.
  require(call->id == message->error, "a refusal goes to the failure entry");
  require(lindra::fuzz::is_refusal_of(call->value, message->command),
          "the answer is a refusal of the command");
  require(replies[0] == nlohmann::json{{"callback", call->id}, {"value", call->value}},
          "both forms carry the same answer");
  return 0;
}
