#include "browser/error_pages.hpp"

#include <utility>

#include "browser/page_origin.hpp"

namespace lindra::browser {

void ErrorPages::load_failed(const LoadFailureReport& report) {
  m_log("cannot load " + logged_origin(report.url) + " (" +
        (report.failure == LoadFailure::not_secure ? "not secure" : "unreachable") + "): " + report.message);
  // Watched from the first error page on, not from the view's start: the system's network
  // monitor may ask the network service over the bus when it is first made.
  if (!m_watching) {
    m_watching = true;
    m_view.watch_network();
  }
  m_crashed_page = false;
  m_error_load = m_view.show_error_page(error_page_html(report.failure, report.url, report.message), report.url);
  stop_timer();
  if (report.failure == LoadFailure::not_secure) return;
  const auto delay = m_schedule.next_delay();
  m_timer = m_view.start_timer(delay, [this] {
    m_timer = 0;
    if (m_showing) m_view.reload();
  });
}

void ErrorPages::page_committed(const PageCommit& commit) {
  if (commit.load != 0 && commit.load == m_error_load) {
    m_showing = true;
    return;
  }
  // A page of the site: the next failure starts the schedule over, and the next crash is told.
  m_error_load = 0;
  m_showing = false;
  m_schedule.reset();
  stop_timer();
  m_crashed_page = false;
  m_crashed.reset();
  if (m_quiet_timer != 0) m_view.cancel_timer(std::exchange(m_quiet_timer, 0));
}

void ErrorPages::web_process_ended(WebProcessEnd end, const std::string& url) {
  if (end == WebProcessEnd::ended_by_program) return;  // a reload of the program's own follows
  const bool out_of_memory = end == WebProcessEnd::out_of_memory;
  m_log("the web process of " + logged_origin(url) + (out_of_memory ? " ran out of memory" : " crashed"));
  // Whatever was retried by itself stays as it is: the crashed page waits for the person.
  stop_timer();
  m_crashed = Crash{url, out_of_memory};
  if (m_quiet_timer != 0) {
    m_log("it ended again at once: the crashed page is put up again when a moment has passed");
    return;
  }
  show_crashed_page();
}

// Putting the page up starts a new web process: at most once per quiet time, so a process that
// ends again at once is not started over and over.
void ErrorPages::show_crashed_page() {
  if (!m_crashed) return;
  const Crash crash = *std::exchange(m_crashed, std::nullopt);
  m_quiet_timer = m_view.start_timer(kCrashQuietTime, [this] {
    m_quiet_timer = 0;
    show_crashed_page();
  });
  m_crashed_page = true;
  m_error_load = m_view.show_error_page(crashed_page_html(crash.out_of_memory, crash.url), crash.url);
}

void ErrorPages::network_changed(bool available) {
  if (!available || !m_showing || m_crashed_page) return;
  stop_timer();
  m_view.reload();
}

void ErrorPages::stop_timer() {
  if (m_timer != 0) m_view.cancel_timer(m_timer);
  m_timer = 0;
}

}  // namespace lindra::browser
