#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "permissions/page_origin.hpp"
#include "permissions/permission_authority.hpp"

namespace lindra::permissions {

// What the bridge knows about one command request once it has read it and classified the page.
struct InvokeRequest {
  std::string_view command;     // full name as sent, e.g. "plugin:window|title"
  std::string_view bridge_key;  // the key the request carries
  std::string_view window_label;
  std::string_view webview_label;
};

// The request carries the wrong key: send nothing back at all. `received_key` is the request's
// key (a view into InvokeRequest::bridge_key), for the caller's log line; it is page-controlled
// text, so the caller escapes it before writing it out. The process key never appears here.
struct Drop {
  std::string_view received_key;
};

// Fail the page's call with `message`.
struct Refuse {
  std::string message;
};

// A module command that passed the check: call `command` of `module`. Both are views into
// InvokeRequest::command.
struct HandOn {
  std::string_view module;
  std::string_view command;
};

using InvokeOutcome = std::variant<Drop, Refuse, HandOn>;

// Compares two bridge keys in time that depends only on the process key's length, never on where
// or whether the keys differ.
bool bridge_keys_equal(std::string_view received, std::string_view process_key);

// The invoke check for one request from a page of `origin`. Writes nothing and sends nothing:
// the caller logs a Drop, answers a Refuse and dispatches a HandOn. The authority's lock is held
// for the grant lookup only.
InvokeOutcome check_invoke(const InvokeRequest& request, const PageOrigin& origin,
                           std::string_view process_key, const PermissionAuthority& authority);

}  // namespace lindra::permissions
