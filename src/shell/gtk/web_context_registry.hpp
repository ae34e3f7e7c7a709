#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace lindra::shell::gtk {

// One engine context per profile folder, shared by every web view that uses the folder and kept
// until the process ends. A web view without a folder of its own shares the engine's default.
class WebContextRegistry {
 public:
  // Called once for each context when it is created, to register the private schemes on it.
  using ContextSetup = std::function<void(WebKitWebContext*)>;

  struct Options {
    bool ephemeral = false;
    std::optional<std::string> proxy;  // "<scheme>://host:port"
  };

  explicit WebContextRegistry(ContextSetup setup) : m_setup(std::move(setup)) {}

  WebKitWebContext* context_for(const std::optional<std::filesystem::path>& profile, const Options& options);

 private:
  ContextSetup m_setup;
  std::mutex m_lock;
  std::map<std::string, g_object_ptr<WebKitWebContext>> m_contexts;
};

}  // namespace lindra::shell::gtk
