#include "shell/gtk/scheme_response.hpp"

#include <strings.h>

#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace lindra::shell::gtk {

void finish_scheme_request(WebKitURISchemeRequest* request, const bridge::HttpResponse& r) {
  const g_bytes_ptr bytes(g_bytes_new(r.body.data(), r.body.size()));
  const auto stream = g_object_ptr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  const auto response = g_object_ptr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(r.body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(r.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : r.headers) {
    if (strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace lindra::shell::gtk
