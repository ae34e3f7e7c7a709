#pragma once

#include <webkit2/webkit2.h>

namespace lindra::shell::gtk {

// What `web_view` shows when a page cannot be loaded: the reason and a Retry, and a reload by
// itself once the site can be reached again.
void attach_error_pages(WebKitWebView* web_view);

}  // namespace lindra::shell::gtk
