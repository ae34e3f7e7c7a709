#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "browser/browser_view.hpp"
#include "browser/page_view.hpp"
#include "browser/engine_requests.hpp"
#include "browser/log.hpp"
#include "browser/retry_schedule.hpp"

namespace lindra::browser {

// The error pages of one view: shown in place of a page that failed to load, and the tries to
// load it again (on the retry schedule, and when the network comes back) until a page of the
// site commits. A certificate that is not trusted does not fix itself: its page is not tried
// again by itself, only when the person asks. A page whose process ended unexpectedly gets the
// crashed page, which is never tried again by itself either.
class ErrorPages {
 public:
  // The crashed page is put up at most once in this time (until a page of the site commits): a
  // process that ends again sooner gets it once the time is over.
  static constexpr std::chrono::seconds kCrashQuietTime{10};

  ErrorPages(PageView& view, LogSink log) : m_view(view), m_log(std::move(log)) {}
  // The view may be gone: its timers go with it, and nothing of it is called.
  ~ErrorPages() = default;
  ErrorPages(const ErrorPages&) = delete;
  ErrorPages& operator=(const ErrorPages&) = delete;

  void load_failed(const LoadFailureReport& report);
  // A document committed in the view: the error page itself (the load it was shown with), or
  // any other, a page of a site. Only the error page's own commit is tried again.
  void page_committed(const PageCommit& commit);
  void network_changed(bool available);
  // The view's web content process ended; `url` is the page it showed.
  void web_process_ended(WebProcessEnd end, const std::string& url);

  bool showing() const { return m_showing; }

 private:
  void stop_timer();
  void show_crashed_page();

  PageView& m_view;
  LogSink m_log;
  RetrySchedule m_schedule;
  TimerId m_timer = 0;
  LoadId m_error_load = 0;  // the load of the error page put up last; its commit is not a site's
  bool m_showing = false;
  bool m_watching = false;
  bool m_crashed_page = false;  // what is (or is about to be) shown is the crashed page
  struct Crash {
    std::string url;
    bool out_of_memory = false;
  };
  std::optional<Crash> m_crashed;  // waiting for the quiet time to end
  TimerId m_quiet_timer = 0;       // running while the crashed page was put up a moment ago
};

}  // namespace lindra::browser
