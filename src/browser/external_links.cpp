#include "browser/external_links.hpp"

#include <array>
#include <utility>

#include "browser/page_origin.hpp"
#include "url/url.hpp"
#include "webhost/scheme_names.hpp"

namespace lindra::browser {
namespace {

// Schemes that never leave the program: the engine's own (what it loads, or runs in the page)
// and the program's private ones. Handing file: or data: to the desktop would open local files
// or page-made content in whatever program takes them.
constexpr std::array<std::string_view, 9> kKeptSchemes = {
    "file", "javascript", "data", "blob", "about", "http", "https", webhost::kEmbeddedScheme, webhost::kBridgeScheme,
};

// How the page that asks is named: its origin, or "This page" for one that has none to show.
std::string asking_site(std::string_view page_url) {
  const auto url = url::Url::parse(page_url);
  if (!url) return "This page";
  const url::Origin origin = url->origin();
  return origin.opaque ? "This page" : origin.serialize();
}

}  // namespace

std::optional<std::string> external_scheme(std::string_view url) {
  const auto parsed = url::Url::parse(url);
  if (!parsed) return std::nullopt;
  const std::string scheme(parsed->scheme());  // lower case, as the parser leaves it
  for (const auto kept : kKeptSchemes) {
    if (scheme == kept) return std::nullopt;
  }
  return scheme;
}

void ExternalLinks::requested(const ExternalLinkRequest& request) {
  const std::string site = logged_origin(request.page_url);
  const auto scheme = external_scheme(request.url);
  if (!scheme) {
    m_log("not handed to the desktop: a link from " + site + " to " + logged_origin(request.url));
    return;
  }
  if (m_asking) {
    m_log("dropped: another " + *scheme + ": link from " + site + " while the user is asked");
    return;
  }
  const auto program = m_view.program_for_scheme(*scheme);
  if (!program) {
    m_log("no program opens " + *scheme + ": links (asked by " + site + ")");
    tell("No program on this computer opens “" + *scheme + ":” links.");
    return;
  }
  close();
  m_asking = true;
  Question question;
  question.text = asking_site(request.page_url) + " wants to open “" + *program + "” for a “" + *scheme + ":” link.";
  question.buttons = {{"_Open", false}, {"_Cancel", true}};
  question.takes_focus = true;
  m_questions.ask(QuestionSlot::external_link, std::move(question),
                  [this, url = request.url](QuestionAnswer answered) { answer(url, answered); });
}

void ExternalLinks::answer(const std::string& url, QuestionAnswer answer) {
  m_asking = false;
  const std::string scheme = external_scheme(url).value_or("?");
  if (answer != 0) {  // Cancel, the close button or Escape
    m_log("refused: a " + scheme + ": link");
    return;
  }
  m_log("handed to the desktop: a " + scheme + ": link");
  if (auto opened = m_view.open_address(url); !opened) {
    m_log("the desktop did not open a " + scheme + ": link: " + opened.error().message);
    tell("The link could not be opened: " + opened.error().message);
  }
}

// A notice without a question: it goes by itself after a while, or with its close button.
void ExternalLinks::tell(std::string text) {
  close();
  m_telling = true;
  m_questions.ask(QuestionSlot::external_link, Question{QuestionBar::Kind::info, {}, std::move(text), {}, false},
                  [this](QuestionAnswer) {
                    m_telling = false;
                    if (m_timer != 0) m_view.cancel_timer(std::exchange(m_timer, 0));
                  });
  m_timer = m_view.start_timer(kNoProgramNoticeTime, [this] {
    m_timer = 0;
    close();
  });
}

void ExternalLinks::page_changed() {
  if (m_asking) m_log("a question about a link went with its page");
  close();
}

void ExternalLinks::close() {
  if (m_timer != 0) m_view.cancel_timer(std::exchange(m_timer, 0));
  if (!m_asking && !m_telling) return;
  m_asking = false;
  m_telling = false;
  m_questions.close(QuestionSlot::external_link);
}

}  // namespace lindra::browser
