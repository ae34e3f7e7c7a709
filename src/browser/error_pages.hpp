#pragma once

#include <string>
#include <string_view>

#include "browser/browser_view.hpp"
#include "browser/engine_requests.hpp"
#include "browser/log.hpp"
#include "browser/retry_schedule.hpp"

namespace lindra::browser {

// The error pages of one view: shown in place of a page that failed to load, and the tries to
// load it again (on the retry schedule, and when the network comes back) until a page of the
// site commits. A certificate that is not trusted does not fix itself: its page is not tried
// again by itself, only when the person asks.
class ErrorPages {
 public:
  ErrorPages(BrowserView& view, LogSink log) : m_view(view), m_log(std::move(log)) {}
  // The view may be gone: its timers go with it, and nothing of it is called.
  ~ErrorPages() = default;
  ErrorPages(const ErrorPages&) = delete;
  ErrorPages& operator=(const ErrorPages&) = delete;

  void load_failed(const LoadFailureReport& report);
  // A document committed in the view: the error page itself, or a page of the site.
  void page_committed();
  void network_changed(bool available);

  bool showing() const { return m_showing; }

 private:
  void retry();
  void stop_timer();

  BrowserView& m_view;
  LogSink m_log;
  RetrySchedule m_schedule;
  TimerId m_timer = 0;
  bool m_loading_error_page = false;  // our page is on its way; its commit is not the site's
  bool m_showing = false;
  bool m_watching = false;
};

}  // namespace lindra::browser
