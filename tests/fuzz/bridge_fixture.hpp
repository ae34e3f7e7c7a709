#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "bridge/bridge.hpp"
#include "permissions/grant_table.hpp"
#include "permissions/permission_catalogue.hpp"
#include "url/url.hpp"
#include "webhost/origin_classifier.hpp"

namespace lindra::fuzz {

// The key the fuzzed bridge accepts; the seeds and the dictionary carry it, so that inputs get
// past the key check and into the permission check.
inline constexpr std::string_view kBridgeKey = "FuzzKey0FuzzKey0FuzzKey0";

// A bridge as the program builds it: the real grant table and catalogue, the real origin
// classifier for an LMS on the loopback address, and a log that goes nowhere.
struct BridgeFixture {
  url::Url frontend = *url::Url::parse("https://127.0.0.1:48443/");
  webhost::OriginClassifier classifier{&frontend, webhost::SchemeForm::own_scheme, {"lindra", "lindra-ipc"}};
  permissions::PermissionAuthority authority{permissions::build_grant_table(),
                                             permissions::build_permission_catalogue()};
  bridge::Bridge bridge{std::string(kBridgeKey), authority,
                        [this](std::string_view url) { return classifier.classify(url); },
                        [](std::string_view) {}};

  static BridgeFixture& get() {
    static BridgeFixture fixture;
    return fixture;
  }
};

// The grant table grants nothing, so every call that passes the key check is refused with one
// of these texts; the channel module's fetch finds no data queued.
inline bool is_refusal_of(const nlohmann::json& answer, const std::string& command) {
  if (!answer.is_string()) return false;
  const auto& text = answer.get_ref<const std::string&>();
  return text == "Command " + command + " not allowed by ACL" ||
         text == "Command " + command + " not found" || text == "missing channel id header" ||
         text == "data not found";
}

}  // namespace lindra::fuzz
