#include "shell/gtk/error_pages.hpp"

#include <gio/gio.h>

#include <cstdio>
#include <string>

#include "shell/ui_thread.hpp"
#include "url/url.hpp"
#include "webhost/error_page.hpp"
#include "webhost/retry_schedule.hpp"

namespace lindra::shell::gtk {
namespace {

constexpr char kPagesKey[] = "lindra-error-pages";

// Loads that ended because something else took their place are not failures: a click on
// another link, a stop, a response the view hands on as a download or to a viewer of its own.
bool superseded(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
         g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD) ||
         g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
}

webhost::LoadFailure failure_of(const GError* error) {
  using webhost::LoadFailure;
  if (!g_network_monitor_get_network_available(g_network_monitor_get_default())) return LoadFailure::offline;
  if (error->domain == G_RESOLVER_ERROR) return LoadFailure::address_not_found;
  if (error->domain == G_TLS_ERROR) return LoadFailure::not_secure;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CONNECTION_REFUSED:
      case G_IO_ERROR_HOST_UNREACHABLE:
        return LoadFailure::refused;
      case G_IO_ERROR_NETWORK_UNREACHABLE:
        return LoadFailure::offline;
      case G_IO_ERROR_TIMED_OUT:
        return LoadFailure::timed_out;
      default:
        break;
    }
  }
  return LoadFailure::other;
}

std::string certificate_problem(GTlsCertificateFlags errors) {
  std::string text = "The certificate";
  const struct {
    GTlsCertificateFlags flag;
    const char* words;
  } reasons[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, " is not issued by a known authority"},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, " does not belong to this site"},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, " is not valid yet"},
      {G_TLS_CERTIFICATE_EXPIRED, " has expired"},
      {G_TLS_CERTIFICATE_REVOKED, " has been revoked"},
      {G_TLS_CERTIFICATE_INSECURE, " uses an insecure algorithm"},
  };
  bool any = false;
  for (const auto& reason : reasons) {
    if ((errors & reason.flag) == 0) continue;
    text += any ? ", and" : "";
    text += reason.words;
    any = true;
  }
  return any ? text + "." : "The certificate could not be checked.";
}

// The origin only: a full address can carry a session token in its query.
std::string origin_of(const char* uri) {
  const auto url = url::Url::parse(uri != nullptr ? uri : "");
  if (!url) return "?";
  const url::Origin origin = url->origin();
  return origin.opaque ? std::string(url->scheme()) + ":" : origin.serialize();
}

// The error pages of one view: shown in place of a page that failed to load, and the tries
// to load it again, until a page commits.
class ErrorPages {
 public:
  explicit ErrorPages(WebKitWebView* view) : m_view(view) {}
  ~ErrorPages() { stop_timer(); }
  ErrorPages(const ErrorPages&) = delete;
  ErrorPages& operator=(const ErrorPages&) = delete;

  void show(const char* uri, webhost::LoadFailure failure, const std::string& message) {
    std::fprintf(stderr, "lindra: cannot load %s (%s): %s\n", origin_of(uri).c_str(),
                 failure == webhost::LoadFailure::not_secure ? "not secure" : "unreachable", message.c_str());
    watch_network();
    const std::string html = webhost::error_page_html(failure, uri, message);
    m_loading_error_page = true;
    // With the failed address as its base, the page stands in for it: a reload tries it again.
    webkit_web_view_load_alternate_html(m_view, html.c_str(), uri, uri);
    // A site that is down comes back by itself; a certificate that is not trusted does not, and
    // its page should stay until someone chose to try again.
    stop_timer();
    if (failure != webhost::LoadFailure::not_secure) {
      const auto delay = m_schedule.next_delay();
      m_timer = g_timeout_add_seconds(static_cast<guint>(delay.count()), on_timer, this);
    }
  }

  void on_committed() {
    if (m_loading_error_page) {
      m_loading_error_page = false;
      m_showing = true;
      return;
    }
    // A page of the site: the next failure starts the schedule over.
    m_showing = false;
    m_schedule.reset();
    stop_timer();
  }

  void on_network_changed(bool available) {
    if (!available || !m_showing) return;
    stop_timer();
    webkit_web_view_reload(m_view);
  }

 private:
  static gboolean on_timer(gpointer self) {
    assert_ui_thread();
    auto* pages = static_cast<ErrorPages*>(self);
    pages->m_timer = 0;
    if (pages->m_showing) webkit_web_view_reload(pages->m_view);
    return G_SOURCE_REMOVE;
  }

  // Connected with the first error page, not with the view: the system's network monitor may
  // ask the network service over the bus when it is first made, which start-up need not wait for.
  void watch_network() {
    if (m_watching) return;
    m_watching = true;
    g_signal_connect_object(g_network_monitor_get_default(), "network-changed",
                            G_CALLBACK(+[](GNetworkMonitor*, gboolean available, gpointer view) {
                              assert_ui_thread();
                              // Looked up anew: the view's pages go with the view.
                              auto* pages = static_cast<ErrorPages*>(g_object_get_data(G_OBJECT(view), kPagesKey));
                              if (pages != nullptr) pages->on_network_changed(available != FALSE);
                            }),
                            m_view, G_CONNECT_DEFAULT);
  }

  void stop_timer() {
    if (m_timer != 0) g_source_remove(m_timer);
    m_timer = 0;
  }

  WebKitWebView* m_view;
  webhost::RetrySchedule m_schedule;
  guint m_timer = 0;
  bool m_loading_error_page = false;  // our page is on its way; its commit is not the site's
  bool m_showing = false;
  bool m_watching = false;
};

ErrorPages* pages_of(WebKitWebView* view) {
  return static_cast<ErrorPages*>(g_object_get_data(G_OBJECT(view), kPagesKey));
}

}  // namespace

void attach_error_pages(WebKitWebView* web_view) {
  g_object_set_data_full(G_OBJECT(web_view), kPagesKey, new ErrorPages(web_view),
                         [](gpointer pages) { delete static_cast<ErrorPages*>(pages); });

  // Raised for the view's main frame only: a subframe that fails stays an empty frame in its page.
  g_signal_connect(web_view, "load-failed",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error, gpointer) -> gboolean {
                     assert_ui_thread();
                     // Handled either way, so the engine's own error page never shows.
                     if (superseded(error)) return TRUE;
                     pages_of(view)->show(uri, failure_of(error), error->message);
                     return TRUE;
                   }),
                   nullptr);
  // A certificate the system does not trust ends the load here. No exception is ever added for
  // it and the page offers no way on: only trying again, which checks the certificate afresh.
  g_signal_connect(web_view, "load-failed-with-tls-errors",
                   G_CALLBACK(+[](WebKitWebView* view, gchar* uri, GTlsCertificate*, GTlsCertificateFlags errors,
                                  gpointer) -> gboolean {
                     assert_ui_thread();
                     pages_of(view)->show(uri, webhost::LoadFailure::not_secure, certificate_problem(errors));
                     return TRUE;
                   }),
                   nullptr);
  g_signal_connect(web_view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                     assert_ui_thread();
                     if (event == WEBKIT_LOAD_COMMITTED) pages_of(view)->on_committed();
                   }),
                   nullptr);
}

}  // namespace lindra::shell::gtk
