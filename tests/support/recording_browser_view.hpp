#pragma once

// The browser's parts around a view, recorded: what the browser features ask of the page and
// the bars, one line each in `calls`, with the prompt, the download rows and the timers kept so a
// test can answer, click and let time pass. Also a download that a test drives as the engine
// would, writing real bytes into the file the program chose.
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "browser/browser_view.hpp"
#include "browser/engine_requests.hpp"

namespace lindra::testing {

class RecordingBrowserView final : public browser::BrowserView {
 public:
  struct Row {
    browser::DownloadRowView view;
    std::function<void(browser::DownloadAction)> act;
  };
  struct Timer {
    std::chrono::milliseconds delay;
    std::function<void()> fire;
    std::chrono::milliseconds due;  // on the view's clock
  };
  // What the user answers the permission prompt with: its buttons, and its close button.
  enum class PromptChoice { allow, block, dismiss };

  std::vector<std::string> calls;
  std::string url = "https://lms.example/";
  std::optional<std::string> prompt;  // the permission prompt on the screen, as one sentence
  std::map<std::uint64_t, Row> rows;
  std::vector<std::uint64_t> row_order;  // newest first
  std::map<browser::TimerId, Timer> timers;
  std::vector<std::string> notifications;
  std::vector<std::string> allowed_notifications;
  bool bars_hidden = false;
  bool active = true;
  std::optional<std::string> open_failure;
  // The questions on the screen, by slot, which of their buttons take input, and where a click goes.
  std::map<browser::QuestionSlot, browser::QuestionBar> questions;
  std::map<browser::QuestionSlot, std::vector<bool>> sensitive;
  std::map<browser::QuestionSlot, std::function<void(browser::QuestionAnswer)>> click_question;
  // The load of the last error page put up, which its commit names.
  browser::LoadId error_load = 0;
  // The time on the view's clock: advanced only by timers that fire.
  std::chrono::milliseconds now{0};
  // The desktop's programs by scheme.
  std::map<std::string, std::string> programs;

  // The user's answer to the permission prompt, once it takes answers: Allow, Block (Alt+A,
  // Alt+B), or its close button.
  void answer(PromptChoice choice) {
    answer(browser::QuestionSlot::permission, choice == PromptChoice::allow   ? browser::QuestionAnswer(0)
                                              : choice == PromptChoice::block ? browser::QuestionAnswer(1)
                                                                              : std::nullopt);
  }
  // The user's click on a question's button (none: its close button), as someone who reads it
  // first: a button that does not take input yet is clicked once time has passed until it does.
  void answer(browser::QuestionSlot slot, browser::QuestionAnswer choice) {
    if (!click_question.contains(slot)) throw std::logic_error("no question is shown there");
    if (choice) {
      for (int waited = 0; !sensitive.at(slot).at(*choice); ++waited) {
        if (waited == 10 || !fire_next_timer()) throw std::logic_error("the button never takes input");
      }
    }
    click(slot, choice);
  }
  // A click that reaches the question at once, whatever its buttons take.
  void click(browser::QuestionSlot slot, browser::QuestionAnswer choice) {
    auto clicked = click_question.at(slot);  // the answer may show the next question
    clicked(choice);
  }
  // Lets the timer that is due first fire (the one started first of those due at once), and
  // moves the clock to when it was due.
  bool fire_next_timer(std::chrono::milliseconds* delay = nullptr) {
    if (timers.empty()) return false;
    auto first = std::ranges::min_element(timers, {}, [](const auto& timer) { return timer.second.due; });
    Timer timer = std::move(first->second);
    timers.erase(first);
    now = timer.due;
    if (delay != nullptr) *delay = timer.delay;
    timer.fire();
    return true;
  }
  // Lets `time` pass: every timer due by then fires, in the order they are due.
  void let_time_pass(std::chrono::milliseconds time) {
    const auto until = now + time;
    while (!timers.empty() &&
           std::ranges::min_element(timers, {}, [](const auto& timer) { return timer.second.due; })->second.due <= until) {
      fire_next_timer();
    }
    now = until;
  }
  void click(std::uint64_t row, browser::DownloadAction action) {
    auto act = rows.at(row).act;
    act(action);
  }

  std::string page_url() const override { return url; }
  void reload() override { calls.push_back("reload"); }
  void reload_bypassing_cache() override { calls.push_back("reload past the cache"); }
  void go_back() override { calls.push_back("back"); }
  void go_forward() override { calls.push_back("forward"); }
  void stop_loading() override { calls.push_back("stop"); }
  void print() override { calls.push_back("print"); }
  browser::LoadId show_error_page(const std::string&, const std::string& failed_url) override {
    calls.push_back("error page " + failed_url);
    return error_load = ++m_last_load;
  }
  void set_notification_permissions(const std::vector<std::string>& allowed, const std::vector<std::string>&) override {
    allowed_notifications = allowed;
  }
  void watch_network() override { calls.push_back("watch network"); }
  void open_find_bar() override { calls.push_back("find"); }
  void find_next() override { calls.push_back("find next"); }
  void find_previous() override { calls.push_back("find previous"); }
  void show_question(browser::QuestionSlot slot, const browser::QuestionBar& bar,
                     std::function<void(browser::QuestionAnswer)> clicked) override {
    if (slot == browser::QuestionSlot::permission) {
      prompt = bar.origin + " " + bar.text;
      calls.push_back("prompt " + *prompt);
    } else {
      calls.push_back("notice " + bar.text);
    }
    questions[slot] = bar;
    sensitive[slot] = std::vector<bool>(bar.buttons.size(), true);
    click_question[slot] = std::move(clicked);
  }
  void set_question_buttons(browser::QuestionSlot slot, const std::vector<bool>& taking) override {
    if (!questions.contains(slot)) throw std::logic_error("buttons of a question that is not shown");
    if (taking.size() != questions.at(slot).buttons.size()) throw std::logic_error("not one state per button");
    sensitive[slot] = taking;
  }
  void close_question(browser::QuestionSlot slot) override {
    if (slot == browser::QuestionSlot::permission) {
      calls.push_back("prompt closed");
      prompt.reset();
    } else {
      calls.push_back("notice closed");
    }
    questions.erase(slot);
    sensitive.erase(slot);
    click_question.erase(slot);
  }
  void show_download_row(std::uint64_t id, const browser::DownloadRowView& row,
                         std::function<void(browser::DownloadAction)> act) override {
    if (!rows.contains(id)) row_order.insert(row_order.begin(), id);
    rows[id] = {row, std::move(act)};
  }
  void remove_download_row(std::uint64_t id) override {
    rows.erase(id);
    std::erase(row_order, id);
  }
  void set_bars_hidden(bool hidden) override {
    calls.push_back(hidden ? "bars hidden" : "bars back");
    bars_hidden = hidden;
  }
  void show_full_screen_notice(const std::optional<browser::FullScreenNotice>& notice) override {
    calls.push_back(notice ? "notice " + notice->origin + ": " + notice->text : "notice gone");
  }
  void leave_full_screen() override { calls.push_back("leave full screen"); }
  bool window_active() const override { return active; }
  void notify_desktop(const std::string& title, const std::string& body, const std::string&) override {
    notifications.push_back(title + ": " + body);
  }
  Result<void> open_file(const std::filesystem::path& file) override {
    calls.push_back("open " + file.filename().string());
    if (open_failure) return fail(*open_failure);
    return {};
  }
  void show_in_folder(const std::filesystem::path& file) override {
    calls.push_back("show in folder " + file.filename().string());
  }
  std::optional<std::string> program_for_scheme(const std::string& scheme) override {
    const auto found = programs.find(scheme);
    return found != programs.end() ? std::optional(found->second) : std::nullopt;
  }
  Result<void> open_address(const std::string& address) override {
    calls.push_back("hand out " + address);
    if (open_failure) return fail(*open_failure);
    return {};
  }
  void end_web_process() override { calls.push_back("end web process"); }
  // What the desktop would say of a file, by its name: its type from a small table (a
  // ".desktop" file is a launcher, ".sh" a shell script) and what the file starts with.
  std::vector<std::string> content_types_of(const std::filesystem::path& file) const override {
    std::vector<std::string> types;
    const std::string extension = file.extension().string();
    if (extension == ".desktop") types.emplace_back("application/x-desktop");
    if (extension == ".sh") types.emplace_back("application/x-shellscript");
    if (extension == ".pdf") types.emplace_back("application/pdf");
    if (extension == ".txt") types.emplace_back("text/plain");
    std::ifstream in(file, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    if (head == "\x7f" "ELF") types.emplace_back("application/x-executable");
    if (head.starts_with("#!")) types.emplace_back("application/x-shellscript");
    return types;
  }
  // The desktop's database counts a shell script and a PIE as kinds of program.
  bool content_type_is_a(std::string_view type, std::string_view family) const override {
    if (type == family) return true;
    return family == "application/x-executable" &&
           (type == "application/x-shellscript" || type == "application/x-pie-executable");
  }
  void download(const std::string& again) override { calls.push_back("download " + again); }
  browser::TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> fire) override {
    timers.emplace(++m_last_timer, Timer{delay, std::move(fire), now + delay});
    return m_last_timer;
  }
  void cancel_timer(browser::TimerId id) override { timers.erase(id); }

 private:
  browser::TimerId m_last_timer = 0;
  browser::LoadId m_last_load = 0;
};

// A download as the engine runs one: it asks where to go, writes what arrives into the file it
// was given, and ends once, finished or failed.
class RecordingDownload final : public browser::EngineDownload {
 public:
  explicit RecordingDownload(std::string suggested = {}, bool by_user = true, std::string content_type = {})
      : m_suggested(std::move(suggested)), m_by_user(by_user), m_content_type(std::move(content_type)) {}

  browser::DownloadEvents events;
  std::filesystem::path saved_to;
  bool cancelled = false;
  std::string address = "https://lms.example/files/download";

  // A download that was cancelled asks nothing any more.
  void want_destination() {
    if (!m_ended) events.destination_wanted(m_suggested);
  }
  void arrive(std::string_view bytes, std::uint64_t expected) {
    std::ofstream(saved_to, std::ios::binary | std::ios::app) << bytes;
    m_received += bytes.size();
    events.progress(m_received, expected);
  }
  void finish() {
    m_ended = true;
    events.finished();
  }
  void fail(std::string message) {
    m_ended = true;
    events.failed({false, std::move(message)});
  }

  void set_events(browser::DownloadEvents set) override { events = std::move(set); }
  void save_to(const std::filesystem::path& file) override {
    saved_to = file;
    std::ofstream(file, std::ios::binary | std::ios::trunc);
  }
  // As the engine does: a cancelled download fails, as cancelled, right away.
  void cancel() override {
    if (m_ended) return;
    cancelled = true;
    m_ended = true;
    if (events.failed) events.failed({true, "cancelled"});
  }
  std::string suggested_name() const override { return m_suggested; }
  std::string url() const override { return address; }
  // Whether the navigation that led to it was the user's, as the engine would report it first.
  bool by_user() const { return m_by_user; }
  std::string content_type() const override { return m_content_type; }

 private:
  std::string m_suggested;
  bool m_by_user = true;
  std::string m_content_type;
  std::uint64_t m_received = 0;
  bool m_ended = false;
};

}  // namespace lindra::testing
