#include "browser/external_links.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "browser/page_origin.hpp"
#include "url/url.hpp"
#include "webhost/scheme_names.hpp"

namespace lindra::browser {
namespace {

// Schemes the engine loads itself (or runs in the page), its own internal pages' (WebKitGTK's
// resource: and PDF viewer), and the program's private ones, which every context registers. Handing
// file: or data: to the desktop would open local files or page-made content in whatever program
// takes them.
constexpr std::array<std::string_view, 11> kEngineSchemes = {
    "http", "https", "file", "data", "blob", "about", "javascript", "resource", "webkit-pdfjs-viewer",
    webhost::kEmbeddedScheme, webhost::kBridgeScheme,
};

// Schemes whose programs run what the link names, or search or open the computer's own files:
// a page must not reach them through the desktop, even with the user's yes. (file: is the
// engine's own above, and never leaves either.)
constexpr std::array<std::string_view, 14> kNeverOffered = {
    "ms-msdt", "search-ms", "search", "ms-officecmd", "ms-cxh", "ms-cxh-full", "vbscript", "jscript",
    "jar", "shell", "hcp", "ms-its", "its", "mk",
};

// How the page that asks is named: its origin, or "This page" for one that has none to show.
std::string asking_site(std::string_view page_url) {
  const auto url = url::Url::parse(page_url);
  if (!url) return "This page";
  const url::Origin origin = url->origin();
  return origin.opaque ? "This page" : origin.serialize();
}

// The start of the link as the question shows it: the parser's serialisation (ASCII only, so no
// character is cut in two and nothing reorders the text), cut with an ellipsis.
std::string shown_address(std::string_view link) {
  const auto url = url::Url::parse(link);
  std::string text = url ? std::string(url->href()) : std::string(link);
  if (text.size() > ExternalLinks::kShownAddressLength) {
    text.resize(ExternalLinks::kShownAddressLength);
    text += "…";
  }
  return text;
}

}  // namespace

std::optional<std::string> external_scheme(std::string_view url) {
  const auto parsed = url::Url::parse(url);
  if (!parsed) return std::nullopt;
  const std::string scheme(parsed->scheme());  // lower case, as the parser leaves it
  if (std::ranges::find(kEngineSchemes, scheme) != kEngineSchemes.end()) return std::nullopt;
  return scheme;
}

bool never_offered(std::string_view scheme) {
  return std::ranges::find(kNeverOffered, scheme) != kNeverOffered.end();
}

bool ExternalLinks::requested(const NavigationRequest& request) {
  const auto scheme = external_scheme(request.url);
  if (!scheme) return false;
  const std::string site = logged_origin(m_page_url);
  if (never_offered(*scheme)) {
    m_log("never handed to the desktop: a " + *scheme + ": link from " + site);
    return true;
  }
  if (m_refused) {
    m_log("dropped: a " + *scheme + ": link from " + site + ", which the user refused one before");
    return true;
  }
  if (m_asking) {
    m_log("dropped: another " + *scheme + ": link from " + site + " while the user is asked");
    return true;
  }
  if (!request.by_user) {
    if (m_asked_unprompted) {
      m_log("dropped: a " + *scheme + ": link from " + site + " without the user's click, asked once already");
      return true;
    }
    m_asked_unprompted = true;
  }
  const auto program = m_view.program_for_scheme(*scheme);
  if (!program) {
    m_log("no program opens " + *scheme + ": links (asked by " + site + ")");
    tell("No program on this computer opens “" + *scheme + ":” links.");
    return true;
  }
  close();
  m_asking = true;
  Question question;
  question.text = asking_site(m_page_url) + " wants to open “" + *program + "” for the link “" +
                  shown_address(request.url) + "”.";
  question.buttons = {{"_Open", false}, {"_Cancel", true}};
  question.takes_focus = true;
  m_questions.ask(QuestionSlot::external_link, std::move(question),
                  [this, url = request.url](QuestionAnswer answered) { answer(url, answered); });
  return true;
}

void ExternalLinks::answer(const std::string& url, QuestionAnswer answer) {
  m_asking = false;
  const std::string scheme = external_scheme(url).value_or("?");
  if (answer != 0) {  // Cancel, the close button or Escape
    m_refused = true;
    m_log("refused: a " + scheme + ": link; this page asks no more");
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

void ExternalLinks::page_changed(std::string_view url) {
  if (m_asking) m_log("a question about a link went with its page");
  close();
  m_page_url = url;
  m_refused = false;
  m_asked_unprompted = false;
}

void ExternalLinks::close() {
  if (m_timer != 0) m_view.cancel_timer(std::exchange(m_timer, 0));
  if (!m_asking && !m_telling) return;
  m_asking = false;
  m_telling = false;
  m_questions.close(QuestionSlot::external_link);
}

}  // namespace lindra::browser
