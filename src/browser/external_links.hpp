#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browser/browser_view.hpp"
#include "browser/engine_requests.hpp"
#include "browser/log.hpp"
#include "browser/questions.hpp"

namespace lindra::browser {

// The scheme of `url` when it is a link for another program: a well-formed address whose scheme
// the engine does not load itself (http(s), file, data, blob, about, javascript, its own internal
// pages) and the program does not serve. None for those and for anything that does not parse,
// which the engine loads or fails as it does any page.
std::optional<std::string> external_scheme(std::string_view url);

// Whether a scheme that leaves the program is never offered to the desktop: the ones known to run
// code or search the computer through whatever program takes them.
bool never_offered(std::string_view scheme);

// Links the engine cannot show ("mailto:", "msteams:", "tel:"): the page stays where it is and
// the user is asked, in the window, whether the desktop's program for that scheme may open it.
// The question names the document that asked (the last one committed in the view, never a load
// under way) and the start of the link. One question at a time: what a page asks while it is
// open is dropped. Open is guarded and never holds the focus; Cancel does, so that Enter and
// Escape refuse. A document the user refused asks no more, and one asks only once without a
// click or key of the user's (a redirect, a script, a frame's own navigation).
class ExternalLinks {
 public:
  // How long the notice that no program takes the link stays up.
  static constexpr std::chrono::seconds kNoProgramNoticeTime{10};
  // How much of the link's address the question shows.
  static constexpr std::size_t kShownAddressLength = 60;

  ExternalLinks(BrowserView& view, Questions& questions, LogSink log)
      : m_view(view), m_questions(questions), m_log(std::move(log)) {}
  // The view may be gone: its timers go with it, and nothing of it is called.
  ~ExternalLinks() = default;
  ExternalLinks(const ExternalLinks&) = delete;
  ExternalLinks& operator=(const ExternalLinks&) = delete;

  // A navigation the engine is about to start: true when it is a link for another program, which
  // the engine must leave alone (asked about, told or dropped here); false for the engine's own.
  bool requested(const NavigationRequest& request);
  // A new document in the view, at `url`: the question of the one before goes, unanswered.
  void page_changed(std::string_view url);

  bool asking() const { return m_asking; }

 private:
  void answer(const std::string& url, QuestionAnswer answer);
  void tell(std::string text);
  void close();

  BrowserView& m_view;
  Questions& m_questions;
  LogSink m_log;
  std::string m_page_url;  // the document committed last: the one that asks
  bool m_asking = false;
  bool m_telling = false;
  bool m_refused = false;          // the user refused this document a link
  bool m_asked_unprompted = false;  // this document asked once without the user's click or key
  TimerId m_timer = 0;
};

}  // namespace lindra::browser
