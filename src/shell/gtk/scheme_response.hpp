#pragma once

#include <webkit2/webkit2.h>

#include "webhost/embedded_scheme.hpp"

namespace lindra::shell::gtk {

// Answers a private-scheme request with a complete response: status, headers and body.
void finish_scheme_request(WebKitURISchemeRequest* request, const bridge::HttpResponse& response);

}  // namespace lindra::shell::gtk
