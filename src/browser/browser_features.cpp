#include "browser/browser_features.hpp"

#include <utility>

#include "browser/load_errors.hpp"
#include "url/origin_display.hpp"

namespace lindra::browser {

namespace {

// Tells the download list what the user answered about a page's downloads, once; unanswered
// (the page went, the view went) is a no.
class DownloadsResponder final : public PermissionResponder {
 public:
  explicit DownloadsResponder(std::function<void(bool)> answered) : m_answered(std::move(answered)) {}
  ~DownloadsResponder() override {
    if (m_answered) m_answered(false);
  }
  void settle(SitePermissionAnswer answer) override {
    if (auto answered = std::exchange(m_answered, {})) answered(answer == SitePermissionAnswer::allow);
  }

 private:
  std::function<void(bool)> m_answered;
};

}  // namespace

BrowserFeatures::BrowserFeatures(BrowserView& view, SitePermissionStore& permissions, DownloadFiles& downloads,
                                 BrowserLogs logs)
    : m_view(view),
      m_page(view),
      m_questions(m_page, std::move(logs.questions)),
      m_prompts(view, m_questions, permissions, std::move(logs.permissions)),
      m_downloads(view, downloads, std::move(logs.downloads),
                  [this](const std::string& page_url, std::function<void(bool)> answered) {
                    m_prompts.request({SitePermissionKind::automatic_downloads, page_url, {}},
                                      std::make_unique<DownloadsResponder>(std::move(answered)));
                  }),
      m_errors(m_page, logs.loads),
      m_links(view, m_questions, std::move(logs.links)),
      m_hangs(m_page, m_questions, std::move(logs.loads)) {
  // A context made after the answers were kept knows them from the start.
  m_prompts.tell_engine_about_notifications();
}

void BrowserFeatures::page_committed(const PageCommit& commit) {
  m_committed_url = commit.url;
  // The download list first: a question of the old page that the prompts refuse now is then
  // known for one that went with its page, not the user's answer.
  m_downloads.page_changed(commit.url);
  m_prompts.page_changed();
  m_errors.page_committed(commit);
  m_links.page_changed(commit.url);
}

// Asked and remembered for the document that committed last: the view's address may be that of a
// load under way, towards another site (the LMS, whose remembered answers must not be lent).
void BrowserFeatures::permission_requested(PermissionRequest request, std::unique_ptr<PermissionResponder> responder) {
  if (!m_committed_url.empty()) request.page_url = m_committed_url;
  m_prompts.request(std::move(request), std::move(responder));
  leave_full_screen_to_ask();
}

std::optional<SitePermissionAnswer> BrowserFeatures::permission_queried(SitePermissionKind kind,
                                                                        std::string_view page_url) const {
  return m_prompts.query(kind, page_url);
}

void BrowserFeatures::download_started(std::shared_ptr<EngineDownload> download) {
  m_downloads.add(std::move(download));
  if (m_full_screen) m_view.leave_full_screen();  // its row, or its question, must be seen
}

// A question over a hidden bar would be answered by nobody, or by a page's decoy.
void BrowserFeatures::leave_full_screen_to_ask() {
  if (m_full_screen && (m_prompts.waiting() > 0 || m_links.asking())) m_view.leave_full_screen();
}

void BrowserFeatures::load_failed(const EngineLoadError& error) {
  if (const auto failure = classify_load_error(error)) m_errors.load_failed(*failure);
}

void BrowserFeatures::network_changed(bool available) { m_errors.network_changed(available); }

bool BrowserFeatures::navigation_requested(const NavigationRequest& request) {
  m_downloads.navigation_requested(request);
  if (!m_links.requested(request)) return false;
  leave_full_screen_to_ask();
  return true;
}

void BrowserFeatures::web_process_ended(WebProcessEnd end) {
  m_hangs.web_process_ended();
  m_errors.web_process_ended(end, m_view.page_url());
}

void BrowserFeatures::responsiveness_changed(bool responsive) { m_hangs.responsiveness_changed(responsive); }

bool BrowserFeatures::key_pressed(KeyChord chord, KeyStage stage, KeyState state) {
  state.page_unresponsive = m_hangs.hung();
  const KeyCommand command = key_command(chord, stage, state);
  // A stuck page is loaded again as the notice's Reload does: its process is ended first, since
  // the stuck process would never get to the new load.
  if (state.page_unresponsive && (command == KeyCommand::reload || command == KeyCommand::reload_bypassing_cache)) {
    m_hangs.reload();
    return true;
  }
  return run(command);
}

bool BrowserFeatures::button_pressed(unsigned button) { return run(button_command(button)); }

// The page fills the screen alone while it is full screen: the bars go, and come back as they
// were when it leaves. With the origin bar gone, a notice says whose page it is and how to
// leave, for long enough to be read: a page could otherwise draw the LMS, or a dialog of the
// desktop's, over the whole screen.
void BrowserFeatures::full_screen_changed(bool entered) {
  if (entered == m_full_screen) return;
  m_full_screen = entered;
  m_view.set_bars_hidden(entered);
  hide_full_screen_notice();
  if (!entered) return;
  m_view.show_full_screen_notice(
      FullScreenNotice{url::displayed_origin(m_committed_url.empty() ? m_view.page_url() : m_committed_url),
                       "is full screen \u00b7 Press Esc to exit full screen"});
  m_notice_timer = m_view.start_timer(kFullScreenNoticeTime, [this] {
    m_notice_timer.reset();
    m_view.show_full_screen_notice(std::nullopt);
  });
  leave_full_screen_to_ask();  // a question already on the screen stays in sight
}

void BrowserFeatures::window_activated() { m_questions.window_activated(); }

void BrowserFeatures::hide_full_screen_notice() {
  if (!m_notice_timer) return;
  m_view.cancel_timer(*m_notice_timer);
  m_notice_timer.reset();
  m_view.show_full_screen_notice(std::nullopt);
}

SignInDialog BrowserFeatures::sign_in_requested(SignIn kind) const {
  switch (kind) {
    case SignIn::client_certificate:
      return SignInDialog::certificate_file;
    case SignIn::certificate_pin:
      return SignInDialog::certificate_pin;
    case SignIn::password:
    case SignIn::other:
      break;
  }
  return SignInDialog::engine;
}

std::vector<MenuItem> BrowserFeatures::context_menu(std::string_view page_url) {
  std::vector<MenuItem> items;
  if (auto forget = m_prompts.forget_item(page_url)) items.push_back(std::move(*forget));
  return items;
}

bool BrowserFeatures::run(KeyCommand command) {
  switch (command) {
    case KeyCommand::none:
      return false;
    case KeyCommand::reload:
      m_view.reload();
      return true;
    case KeyCommand::reload_bypassing_cache:
      m_view.reload_bypassing_cache();
      return true;
    case KeyCommand::back:
      m_view.go_back();
      return true;
    case KeyCommand::forward:
      m_view.go_forward();
      return true;
    case KeyCommand::stop:
      m_view.stop_loading();
      return true;
    case KeyCommand::find:
      m_view.open_find_bar();
      return true;
    case KeyCommand::find_next:
      m_view.find_next();
      return true;
    case KeyCommand::find_previous:
      m_view.find_previous();
      return true;
    case KeyCommand::print:
      m_view.print();
      return true;
  }
  return false;
}

}  // namespace lindra::browser
