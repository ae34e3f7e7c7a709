#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browser/browser_view.hpp"
#include "browser/engine_requests.hpp"
#include "browser/log.hpp"
#include "browser/questions.hpp"

namespace lindra::browser {

// The scheme of `url` when the desktop may be handed it: a well-formed address whose scheme the
// program does not load or serve. Never file:, javascript:, data:, blob:, about:, http(s): or
// the program's own schemes; none for those and for anything that does not parse.
std::optional<std::string> external_scheme(std::string_view url);

// Links the engine cannot show ("mailto:", "msteams:", "tel:"): the page stays where it is and
// the user is asked, in the window, whether the desktop's program for that scheme may open it.
// One question at a time: what a page asks while it is open is dropped. Open is guarded and never
// holds the focus; Cancel does, so that Enter and Escape refuse.
class ExternalLinks {
 public:
  // How long the notice that no program takes the link stays up.
  static constexpr std::chrono::seconds kNoProgramNoticeTime{10};

  ExternalLinks(BrowserView& view, Questions& questions, LogSink log)
      : m_view(view), m_questions(questions), m_log(std::move(log)) {}
  // The view may be gone: its timers go with it, and nothing of it is called.
  ~ExternalLinks() = default;
  ExternalLinks(const ExternalLinks&) = delete;
  ExternalLinks& operator=(const ExternalLinks&) = delete;

  void requested(const ExternalLinkRequest& request);
  // A new document in the view: the question of the one before goes, unanswered.
  void page_changed();

  bool asking() const { return m_asking; }

 private:
  void answer(const std::string& url, QuestionAnswer answer);
  void tell(std::string text);
  void close();

  BrowserView& m_view;
  Questions& m_questions;
  LogSink m_log;
  bool m_asking = false;
  bool m_telling = false;
  TimerId m_timer = 0;
};

}  // namespace lindra::browser
