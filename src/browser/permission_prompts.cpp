#include "browser/permission_prompts.hpp"

#include <utility>

namespace lindra::browser {

namespace {

constexpr char kForgetLabel[] = "Forget Site Permissions";
// The prompt's buttons, right to left.
constexpr std::size_t kAllow = 0;
constexpr std::size_t kBlock = 1;

// The kinds whose answers are kept, and so can be forgotten.
constexpr SitePermissionKind kRememberedKinds[] = {SitePermissionKind::camera, SitePermissionKind::microphone,
                                                   SitePermissionKind::notifications, SitePermissionKind::geolocation,
                                                   SitePermissionKind::media_key_system};

}  // namespace

PermissionPrompts::PermissionPrompts(BrowserView& view, Questions& questions, SitePermissionStore& store, LogSink log)
    : m_view(view), m_questions(questions), m_store(store), m_log(std::move(log)) {}

PermissionPrompts::~PermissionPrompts() {
  // The responders refuse as they go.
  m_queue.clear();
}

void PermissionPrompts::request(PermissionRequest request, std::unique_ptr<PermissionResponder> responder) {
  // The page's origin, as the user sees it in the window: the origin the prompt names is the
  // origin whose answer is kept.
  const auto origin = permission_origin(request.page_url);
  if (const auto settled = m_store.settled_answer(origin, request.kind)) {
    responder->settle(*settled);
    return;
  }
  if (m_queue.size() >= kMaxWaiting) {
    if (!std::exchange(m_told_full, true)) {
      m_log("refused: further permission requests of " + *origin + " while " + std::to_string(kMaxWaiting) +
            " wait for the user");
    }
    responder->settle(SitePermissionAnswer::block);
    return;
  }
  m_queue.push_back({std::move(responder), request.kind, *origin, std::move(request.detail)});
  show_next();
}

std::optional<SitePermissionAnswer> PermissionPrompts::query(SitePermissionKind kind, std::string_view page_url) const {
  return m_store.settled_answer(permission_origin(page_url), kind);
}

void PermissionPrompts::page_changed() {
  refuse_all();
  m_told_full = false;
}

std::optional<MenuItem> PermissionPrompts::forget_item(std::string_view page_url) {
  const auto origin = permission_origin(page_url);
  if (!origin) return std::nullopt;
  bool known = false;
  for (const auto kind : kRememberedKinds) known = known || m_store.remembered(*origin, kind).has_value();
  return MenuItem{kForgetLabel, known, [this, origin = *origin] {
                    if (auto done = m_store.forget(origin); !done) m_log(done.error().message);
                    tell_engine_about_notifications();
                  }};
}

void PermissionPrompts::tell_engine_about_notifications() {
  m_view.set_notification_permissions(
      m_store.origins_with(SitePermissionKind::notifications, SitePermissionAnswer::allow),
      m_store.origins_with(SitePermissionKind::notifications, SitePermissionAnswer::block));
}

void PermissionPrompts::show_next() {
  if (m_showing) return;
  // An answer given to an earlier prompt may settle the requests behind it.
  while (!m_queue.empty()) {
    const Pending& next = m_queue.front();
    const auto settled = m_store.settled_answer(next.origin, next.kind);
    if (!settled) break;
    auto responder = std::move(m_queue.front().responder);
    m_queue.pop_front();
    responder->settle(*settled);
  }
  if (m_queue.empty()) return;
  const Pending& next = m_queue.front();
  m_showing = true;
  PermissionQuestion asked = permission_question(next.kind, next.origin, next.detail);
  // Block is kept as well as Allow, so both are guarded; only the close button refuses this once.
  // The page keeps the focus: Alt+A and Alt+B answer.
  Question question{QuestionBar::Kind::question, std::move(asked.subject), std::move(asked.question),
                    {{"_Allow", false}, {"_Block", false}}, false};
  m_questions.ask(QuestionSlot::permission, std::move(question), [this](QuestionAnswer answered) { answer(answered); });
}

// Allow and Block are remembered where the kind is; dismissing the prompt refuses this once.
void PermissionPrompts::answer(QuestionAnswer answered) {
  Pending pending = std::move(m_queue.front());
  m_queue.pop_front();
  m_showing = false;
  const SitePermissionAnswer answer = answered == kAllow ? SitePermissionAnswer::allow : SitePermissionAnswer::block;
  if (answered == kAllow || answered == kBlock) remember(pending.origin, pending.kind, answer);
  pending.responder->settle(answer);
  show_next();
}

void PermissionPrompts::refuse_all() {
  if (m_showing) {
    m_showing = false;
    m_questions.close(QuestionSlot::permission);
  }
  for (auto queue = std::exchange(m_queue, {}); auto& pending : queue) {
    pending.responder->settle(SitePermissionAnswer::block);
  }
}

void PermissionPrompts::remember(const std::string& origin, SitePermissionKind kind, SitePermissionAnswer answer) {
  if (auto kept = m_store.remember(origin, kind, answer); !kept) m_log(kept.error().message);
  if (kind == SitePermissionKind::notifications) tell_engine_about_notifications();
}

}  // namespace lindra::browser
