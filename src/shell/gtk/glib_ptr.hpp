#pragma once

#include <glib.h>
#include <webkit2/webkit2.h>

#include <memory>

// Owners for the GLib and WebKit handles that are not GObjects (those have g_object_ptr). Each is
// a unique_ptr with the handle's own release function, so no bare free or unref call is needed.
namespace lindra::shell::gtk {

namespace release {
struct error {
  void operator()(GError* e) const { g_error_free(e); }
};
struct bytes {
  void operator()(GBytes* b) const { g_bytes_unref(b); }
};
struct text {
  void operator()(gchar* s) const { g_free(s); }
};
struct text_list {
  void operator()(gchar** list) const { g_strfreev(list); }
};
struct user_script {
  void operator()(WebKitUserScript* s) const { webkit_user_script_unref(s); }
};
struct message_headers {
  void operator()(SoupMessageHeaders* h) const { soup_message_headers_unref(h); }
};
struct script_message_reply {
  void operator()(WebKitScriptMessageReply* r) const { webkit_script_message_reply_unref(r); }
};
}  // namespace release

using g_error_ptr = std::unique_ptr<GError, release::error>;
using g_bytes_ptr = std::unique_ptr<GBytes, release::bytes>;
using g_free_ptr = std::unique_ptr<gchar, release::text>;
using g_strv_ptr = std::unique_ptr<gchar*, release::text_list>;
using user_script_ptr = std::unique_ptr<WebKitUserScript, release::user_script>;
using message_headers_ptr = std::unique_ptr<SoupMessageHeaders, release::message_headers>;
using script_reply_ptr = std::unique_ptr<WebKitScriptMessageReply, release::script_message_reply>;

}  // namespace lindra::shell::gtk
