#include "browser/hung_pages.hpp"

#include <utility>

#include "browser/page_origin.hpp"

namespace lindra::browser {
namespace {

constexpr std::size_t kReload = 1;  // the second button, after Wait

}  // namespace

void HungPages::responsiveness_changed(bool responsive) {
  if (responsive == !m_hung) return;
  m_hung = !responsive;
  if (responsive) {
    if (m_shown) m_log("the page answers again");
    settle();
    return;
  }
  wait(kNoticeDelay);
}

void HungPages::web_process_ended() {
  m_hung = false;
  settle();
}

void HungPages::wait(std::chrono::milliseconds delay) {
  if (m_timer != 0) m_view.cancel_timer(m_timer);
  m_timer = m_view.start_timer(delay, [this] {
    m_timer = 0;
    if (m_hung) show();
  });
}

void HungPages::show() {
  m_log("the page at " + logged_origin(m_view.page_url()) + " is not responding");
  m_shown = true;
  Question shown;
  shown.kind = QuestionBar::Kind::warning;
  shown.text = "This page is not responding. You can wait for it, or reload it (anything not yet saved on it is lost).";
  shown.buttons = {{"_Wait", false}, {"_Reload", false}};
  // No focus: the page may answer any moment, and whatever the user types then is meant for it.
  m_questions.ask(QuestionSlot::unresponsive, std::move(shown), [this](QuestionAnswer answered) { answer(answered); });
}

void HungPages::answer(QuestionAnswer answer) {
  m_shown = false;
  if (answer == kReload) {
    reload();
    return;
  }
  // Wait, or the notice closed: asked again if the page is still stuck a while later.
  wait(kWaitTime);
}

void HungPages::reload() {
  m_log("the stuck page is reloaded");
  m_hung = false;
  settle();
  m_view.end_web_process();
  m_view.reload();
}

void HungPages::settle() {
  if (m_timer != 0) m_view.cancel_timer(std::exchange(m_timer, 0));
  if (!m_shown) return;
  m_shown = false;
  m_questions.close(QuestionSlot::unresponsive);
}

}  // namespace lindra::browser
