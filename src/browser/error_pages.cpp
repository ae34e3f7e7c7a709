#include "browser/error_pages.hpp"

#include "url/url.hpp"

namespace lindra::browser {

namespace {

// The origin only: a full address can carry a session token in its query.
std::string logged_origin(std::string_view page_url) {
  const auto url = url::Url::parse(page_url);
  if (!url) return "?";
  const url::Origin origin = url->origin();
  return origin.opaque ? std::string(url->scheme()) + ":" : origin.serialize();
}

}  // namespace

void ErrorPages::load_failed(const LoadFailureReport& report) {
  m_log("cannot load " + logged_origin(report.url) + " (" +
        (report.failure == LoadFailure::not_secure ? "not secure" : "unreachable") + "): " + report.message);
  // Watched from the first error page on, not from the view's start: the system's network
  // monitor may ask the network service over the bus when it is first made.
  if (!m_watching) {
    m_watching = true;
    m_view.watch_network();
  }
  m_loading_error_page = true;
  m_view.show_error_page(error_page_html(report.failure, report.url, report.message), report.url);
  stop_timer();
  if (report.failure == LoadFailure::not_secure) return;
  const auto delay = m_schedule.next_delay();
  m_timer = m_view.start_timer(delay, [this] {
    m_timer = 0;
    if (m_showing) m_view.reload();
  });
}

void ErrorPages::page_committed() {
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

void ErrorPages::network_changed(bool available) {
  if (!available || !m_showing) return;
  stop_timer();
  m_view.reload();
}

void ErrorPages::stop_timer() {
  if (m_timer != 0) m_view.cancel_timer(m_timer);
  m_timer = 0;
}

}  // namespace lindra::browser
