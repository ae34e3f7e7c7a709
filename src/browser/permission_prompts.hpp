#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browser_view.hpp"
#include "browser/engine_requests.hpp"
#include "browser/log.hpp"
#include "browser/questions.hpp"
#include "browser/site_permission_store.hpp"

namespace lindra::browser {

// The permission requests of one view: settled at once where the answer is remembered or the
// kind is never asked, otherwise asked in a prompt above the page, one at a time, first come
// first asked. The answers live in the store of the view's profile, shared by its views.
class PermissionPrompts {
 public:
  PermissionPrompts(BrowserView& view, Questions& questions, SitePermissionStore& store, LogSink log);
  // Whatever is still waiting is refused. The view may be gone: nothing of it is called.
  ~PermissionPrompts();
  PermissionPrompts(const PermissionPrompts&) = delete;
  PermissionPrompts& operator=(const PermissionPrompts&) = delete;

  // At most this many requests wait, the one asked about among them: a page that asks on and on
  // is refused the rest (logged once per page) instead of queueing questions without end.
  static constexpr std::size_t kMaxWaiting = 8;

  void request(PermissionRequest request, std::unique_ptr<PermissionResponder> responder);

  // navigator.permissions.query(): the remembered answer for a page at `page_url`; none where
  // the user would be asked.
  std::optional<SitePermissionAnswer> query(SitePermissionKind kind, std::string_view page_url) const;

  // A new document in the view: whatever the old one asked is refused, once, and nothing is
  // remembered.
  void page_changed();

  // "Forget Site Permissions" for the page at `page_url`, greyed out when there is nothing to
  // forget (so the user learns where it is); none for a page that has no web origin.
  std::optional<MenuItem> forget_item(std::string_view page_url);

  // Tells the engine which origins may show notifications (done once at the start too).
  void tell_engine_about_notifications();

  std::size_t waiting() const { return m_queue.size(); }

 private:
  struct Pending {
    std::unique_ptr<PermissionResponder> responder;
    SitePermissionKind kind;
    std::string origin;
    std::string detail;
  };

  void show_next();
  void answer(QuestionAnswer answer);
  void refuse_all();
  void remember(const std::string& origin, SitePermissionKind kind, SitePermissionAnswer answer);

  BrowserView& m_view;
  Questions& m_questions;
  SitePermissionStore& m_store;
  LogSink m_log;
  std::deque<Pending> m_queue;  // the front one is on the screen while m_showing
  bool m_showing = false;
  bool m_told_full = false;  // the page was told (in the log) that its further requests are refused
};

}  // namespace lindra::browser
