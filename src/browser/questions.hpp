#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "browser/browser_view.hpp"
#include "browser/log.hpp"
#include "browser/page_view.hpp"

namespace lindra::browser {

// One button of a question. One that only refuses, and so changes nothing (Cancel), takes input
// at once and may hold the keyboard focus; every other one (Allow, Block, Open, Reload) is held
// by the guard and never holds the focus.
struct QuestionButton {
  std::string label;  // with a mnemonic: "_Allow"
  bool refuses = false;
};

struct Question {
  QuestionBar::Kind kind = QuestionBar::Kind::question;
  std::string origin;  // who asks, as the bar draws it; empty: none
  std::string text;
  std::vector<QuestionButton> buttons;  // right to left
  // The keyboard focus goes to the first button that refuses, so that Enter and Escape refuse
  // and typing meant for the page reaches no answer; otherwise the page keeps it.
  bool takes_focus = false;
};

// The questions above one page, owned once for every feature that asks (permissions, downloads,
// links for other programs, a page that does not answer): one in each slot at a time, answered at
// most once, and guarded. The guard: a button that allows, launches or decides takes no input for
// kGuardTime after its question appears, and again after the window comes back to the front, so a
// click or key meant for the page a moment before (the second click of a double-click on a decoy
// where Allow appears, the Space of someone typing) never answers a question the page raised
// meanwhile. The close button and Escape always refuse. The bars only draw.
class Questions {
 public:
  static constexpr std::chrono::milliseconds kGuardTime{1000};

  Questions(PageView& view, LogSink log) : m_view(view), m_log(std::move(log)) {}
  // The view may be gone: its bars and timers go with it, and nothing of it is called.
  ~Questions() = default;
  Questions(const Questions&) = delete;
  Questions& operator=(const Questions&) = delete;

  // Shows `question` in `slot`, in place of what was there (whose answer is then never given).
  // `answered` is called at most once: with the button's index, or none for the close button
  // and Escape; the question is gone by then.
  void ask(QuestionSlot slot, Question question, std::function<void(QuestionAnswer)> answered);
  // Takes the question in `slot` away unanswered; `answered` is not called.
  void close(QuestionSlot slot);
  bool shown(QuestionSlot slot) const { return m_shown.contains(slot); }
  // The window came back to the front: every guarded button is held again.
  void window_activated();

 private:
  struct Shown {
    Question question;
    std::function<void(QuestionAnswer)> answered;
    std::uint64_t serial = 0;
    std::optional<TimerId> hold;  // while the guard holds the buttons
  };

  void hold(QuestionSlot slot, Shown& shown);
  void release(QuestionSlot slot, std::uint64_t serial);
  void clicked(QuestionSlot slot, std::uint64_t serial, QuestionAnswer answer);
  void draw_buttons(QuestionSlot slot, const Shown& shown, bool held);
  void say(QuestionSlot slot, std::string_view what);

  PageView& m_view;
  LogSink m_log;
  std::map<QuestionSlot, Shown> m_shown;
  // Bumped with every question: a click or timer that reaches a question already gone is dropped.
  std::uint64_t m_serial = 0;
};

}  // namespace lindra::browser
