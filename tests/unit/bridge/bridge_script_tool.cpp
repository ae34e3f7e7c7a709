// Test helper for the page-side tests: gives node the page scripts as the native side fills them,
// and runs requests and messages through a real Bridge, so both sides are tested together.
//
//   bridge_script_tool page-scripts KEY IPC_BASE   -> {"transport": "...", "call": "..."}
//   bridge_script_tool answer-scripts              stdin: JSON array of values
//                                                  -> array of scripts, value i answered under id i+1
//   bridge_script_tool request KEY                 stdin: {"method","url","headers":[[n,v]],"body":[bytes]}
//                                                  -> {"responses":[{"status","headers","body"}],"log":[]}
//   bridge_script_tool message KEY PAGE_URL        stdin: the posted text -> {"scripts":[],"log":[]}
//
// For "request" and "message", KEY is the bridge's own (process) key; the web view is "main" in
// the window "main", and every page is classified remote.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/answer_writer.hpp"
#include "bridge/bridge.hpp"
#include "permissions/grant_table.hpp"
#include "permissions/permission_catalogue.hpp"

namespace {

using namespace lindra;
using nlohmann::json;

std::string read_stdin() {
  return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
}

int usage() {
  std::fputs("usage: bridge_script_tool page-scripts KEY BASE | answer-scripts | request KEY | "
             "message KEY URL\n",
             stderr);
  return 2;
}

struct ToolBridge {
  explicit ToolBridge(std::string key)
      : authority(permissions::build_grant_table(), permissions::build_permission_catalogue()),
        bridge(std::move(key), authority,
               [](std::string_view url) { return permissions::PageOrigin::make_remote(std::string(url)); },
               [this](std::string_view line) { log.emplace_back(std::string(line)); }) {}

  permissions::PermissionAuthority authority;
  json log = json::array();
  bridge::Bridge bridge;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  try {
    if (command == "page-scripts" && argc == 4) {
      const auto scripts = bridge::make_page_scripts(argv[2], argv[3]);
      std::cout << json{{"transport", scripts.transport}, {"call", scripts.call}}.dump();
      return 0;
    }
    if (command == "answer-scripts" && argc == 2) {
      const json values = json::parse(read_stdin());
      json scripts = json::array();
      for (std::size_t i = 0; i < values.size(); ++i) {
        scripts.push_back(bridge::run_callback_script(static_cast<std::uint32_t>(i + 1), values[i]));
      }
      std::cout << scripts.dump();
      return 0;
    }
    if (command == "request" && argc == 3) {
      const json input = json::parse(read_stdin());
      bridge::HttpRequest request;
      request.method = input.at("method").get<std::string>();
      request.url = input.at("url").get<std::string>();
      for (const auto& pair : input.at("headers")) {
        request.headers.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<std::string>());
      }
      request.body = input.at("body").get<std::vector<std::uint8_t>>();
      ToolBridge tool(argv[2]);
      json responses = json::array();
      tool.bridge.handle_request(request, bridge::WebViewLabels{"main", "main"},
                                 [&](bridge::HttpResponse response) {
                                   json headers = json::array();
                                   for (const auto& [name, value] : response.headers) {
                                     headers.push_back({name, value});
                                   }
                                   responses.push_back(
                                       {{"status", response.status}, {"headers", headers}, {"body", response.body}});
                                 });
      std::cout << json{{"responses", responses}, {"log", tool.log}}.dump();
      return 0;
    }
    if (command == "message" && argc == 4) {
      const std::string text = read_stdin();
      ToolBridge tool(argv[2]);
      json scripts = json::array();
      json replies = json::array();
      tool.bridge.handle_message(text, argv[3], bridge::WebViewLabels{"main", "main"},
                                 [&](bridge::MessageReply reply) {
                                   scripts.push_back(reply.script());
                                   replies.push_back(reply.json());
                                 });
      std::cout << json{{"scripts", scripts}, {"replies", replies}, {"log", tool.log}}.dump(-1, ' ', false,
                                                                     json::error_handler_t::replace);
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bridge_script_tool: %s\n", e.what());
    return 1;
  }
  return usage();
}
