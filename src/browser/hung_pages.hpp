#pragma once

#include <chrono>
#include <cstdint>

#include "browser/engine_requests.hpp"
#include "browser/log.hpp"
#include "browser/page_view.hpp"
#include "browser/questions.hpp"

namespace lindra::browser {

// A page whose web content process stops answering (a script in an endless loop): a notice above
// it offers Wait and Reload. Reload ends the stuck process and loads the page again; Wait puts
// the notice away, to come back if the page is still stuck a while later. The notice goes by
// itself when the page answers again.
class HungPages {
 public:
  // The engine calls a process unresponsive after a few seconds without an answer; this long
  // more and the notice shows, so a page that was only slow for a moment gets none.
  static constexpr std::chrono::seconds kNoticeDelay{2};
  // After Wait, how long the page has before it is asked about again.
  static constexpr std::chrono::seconds kWaitTime{15};

  HungPages(PageView& view, Questions& questions, LogSink log)
      : m_view(view), m_questions(questions), m_log(std::move(log)) {}
  // The view may be gone: its timers go with it, and nothing of it is called.
  ~HungPages() = default;
  HungPages(const HungPages&) = delete;
  HungPages& operator=(const HungPages&) = delete;

  void responsiveness_changed(bool responsive);
  // The process ended (however): its notice goes with it.
  void web_process_ended();

  bool notice_shown() const { return m_shown; }
  // The engine has said the page does not answer, and not yet that it does again.
  bool hung() const { return m_hung; }
  // Loads the stuck page again (its process ended first), as the notice's Reload does.
  void reload();

 private:
  void wait(std::chrono::milliseconds delay);
  void show();
  void answer(QuestionAnswer answer);
  void settle();

  PageView& m_view;
  Questions& m_questions;
  LogSink m_log;
  bool m_hung = false;
  bool m_shown = false;
  TimerId m_timer = 0;
};

}  // namespace lindra::browser
