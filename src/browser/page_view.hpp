#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "browser/browser_view.hpp"

namespace lindra::browser {

// The part of a view that the questions over the page (Questions) and the crashed-page and
// hung-page rules (ErrorPages, HungPages) drive: the page, the question bars, the web content
// process and timers, each as BrowserView has it. A platform that draws only these (the Win32
// program, whose engine draws its own prompts and downloads) implements this alone; a
// BrowserView is one through BrowserPageView.
class PageView {
 public:
  virtual ~PageView() = default;

  virtual std::string page_url() const = 0;
  virtual void reload() = 0;
  // Shows `html` in place of the page at `url`, which it stands in for: a reload loads `url`.
  // Its commit, if it gets that far, names the load returned here (0: none was started).
  virtual LoadId show_error_page(const std::string& html, const std::string& url) = 0;
  // From now on the adapter raises network_changed when the system's network comes or goes.
  virtual void watch_network() = 0;
  // The question bars, as BrowserView draws them (show_question, set_question_buttons,
  // close_question): only drawn; what a click means is Questions' to say.
  virtual void show_question(QuestionSlot slot, const QuestionBar& bar, std::function<void(QuestionAnswer)> clicked) = 0;
  virtual void set_question_buttons(QuestionSlot slot, const std::vector<bool>& sensitive) = 0;
  virtual void close_question(QuestionSlot slot) = 0;
  // Ends the page's web content process (a hung page's); web_process_ended follows, as ended by
  // the program.
  virtual void end_web_process() = 0;
  virtual TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
  virtual void cancel_timer(TimerId id) = 0;
};

// A BrowserView as the page rules see it.
class BrowserPageView final : public PageView {
 public:
  explicit BrowserPageView(BrowserView& view) : m_view(view) {}

  std::string page_url() const override { return m_view.page_url(); }
  void reload() override { m_view.reload(); }
  LoadId show_error_page(const std::string& html, const std::string& url) override {
    return m_view.show_error_page(html, url);
  }
  void watch_network() override { m_view.watch_network(); }
  void show_question(QuestionSlot slot, const QuestionBar& bar, std::function<void(QuestionAnswer)> clicked) override {
    m_view.show_question(slot, bar, std::move(clicked));
  }
  void set_question_buttons(QuestionSlot slot, const std::vector<bool>& sensitive) override {
    m_view.set_question_buttons(slot, sensitive);
  }
  void close_question(QuestionSlot slot) override { m_view.close_question(slot); }
  void end_web_process() override { m_view.end_web_process(); }
  TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> fire) override {
    return m_view.start_timer(delay, std::move(fire));
  }
  void cancel_timer(TimerId id) override { m_view.cancel_timer(id); }

 private:
  BrowserView& m_view;
};

}  // namespace lindra::browser
