#include "browser/questions.hpp"

#include <algorithm>
#include <utility>

namespace lindra::browser {
namespace {

bool guarded(const Question& question) {
  return std::ranges::any_of(question.buttons, [](const QuestionButton& button) { return !button.refuses; });
}

}  // namespace

void Questions::ask(QuestionSlot slot, Question question, std::function<void(QuestionAnswer)> answered) {
  close(slot);
  QuestionBar bar{question.kind, question.origin, question.text, {}, std::nullopt};
  for (std::size_t i = 0; i < question.buttons.size(); ++i) {
    bar.buttons.push_back(question.buttons[i].label);
    if (question.takes_focus && question.buttons[i].refuses && !bar.focus) bar.focus = i;
  }
  const std::uint64_t serial = ++m_serial;
  Shown& shown = m_shown[slot] = Shown{std::move(question), std::move(answered), serial, std::nullopt};
  m_view.show_question(slot, bar, [this, slot, serial](QuestionAnswer answer) { clicked(slot, serial, answer); });
  hold(slot, shown);
}

void Questions::close(QuestionSlot slot) {
  const auto it = m_shown.find(slot);
  if (it == m_shown.end()) return;
  if (it->second.hold) m_view.cancel_timer(*it->second.hold);
  m_shown.erase(it);
  m_view.close_question(slot);
}

void Questions::window_activated() {
  for (auto& [slot, shown] : m_shown) hold(slot, shown);
}

void Questions::hold(QuestionSlot slot, Shown& shown) {
  if (!guarded(shown.question)) return;
  if (shown.hold) m_view.cancel_timer(*shown.hold);
  draw_buttons(slot, shown, true);
  say(slot, "holds its answers");
  shown.hold = m_view.start_timer(kGuardTime, [this, slot, serial = shown.serial] { release(slot, serial); });
}

void Questions::release(QuestionSlot slot, std::uint64_t serial) {
  const auto it = m_shown.find(slot);
  if (it == m_shown.end() || it->second.serial != serial) return;
  it->second.hold.reset();
  draw_buttons(slot, it->second, false);
  say(slot, "takes answers");
}

// The bar draws held buttons insensitive; a click that reaches one all the same (queued before
// the bar changed, or from a toolkit that sends it anyway) is still not an answer.
void Questions::clicked(QuestionSlot slot, std::uint64_t serial, QuestionAnswer answer) {
  const auto it = m_shown.find(slot);
  if (it == m_shown.end() || it->second.serial != serial) return;
  if (answer) {
    if (*answer >= it->second.question.buttons.size()) return;
    if (it->second.hold && !it->second.question.buttons[*answer].refuses) return;
  }
  auto answered = std::move(it->second.answered);
  close(slot);
  if (answered) answered(answer);
}

void Questions::draw_buttons(QuestionSlot slot, const Shown& shown, bool held) {
  std::vector<bool> sensitive;
  for (const QuestionButton& button : shown.question.buttons) sensitive.push_back(!held || button.refuses);
  m_view.set_question_buttons(slot, sensitive);
}

// What someone (or a test) who wants to answer a question as soon as it may be answered waits for.
void Questions::say(QuestionSlot slot, std::string_view what) {
  const std::string_view name = slot == QuestionSlot::permission ? "the permission question" : "the notice";
  m_log(std::string(name) + " " + std::string(what));
}

}  // namespace lindra::browser
