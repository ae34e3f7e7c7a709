#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <optional>
#include <string>
#include <memory>
#include <vector>

#include "browser/browser_view.hpp"
#include "shell/gtk/download_bar.hpp"
#include "shell/gtk/find_bar.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/question_bars.hpp"

namespace lindra::shell::gtk {

// The browser's parts around one WebKitGTK view, as the browser features drive them: the page's
// own calls, the prompt area above the view, the find bar and download bar below it, and
// GLib timers. Built into `frame` (a vertical box that holds the view) around the view; owned by
// the view's adapter and gone with it, timers and all.
class WebKitBrowserView final : public browser::BrowserView {
 public:
  // `prompt_area` sits above the view in `frame`; the bars below it are packed here. The view
  // is in `frame` itself or in an overlay there, which then also holds the notices over it.
  WebKitBrowserView(WebKitWebView* web_view, GtkWidget* frame, GtkWidget* prompt_area);
  ~WebKitBrowserView() override;

  std::string page_url() const override;
  void reload() override;
  void reload_bypassing_cache() override;
  void go_back() override;
  void go_forward() override;
  void stop_loading() override;
  void print() override;
  browser::LoadId show_error_page(const std::string& html, const std::string& url) override;
  // The load that the document committed in the view just now belongs to: the error page put up
  // last, when that is what committed; 0 for any other (the engine's own loads).
  browser::LoadId committed_load();
  void set_notification_permissions(const std::vector<std::string>& allowed,
                                    const std::vector<std::string>& blocked) override;
  void watch_network() override;

  void open_find_bar() override { m_find_bar.find().open(); }
  void find_next() override { m_find_bar.find().find_next(); }
  void find_previous() override { m_find_bar.find().find_previous(); }
  void show_question(browser::QuestionSlot slot, const browser::QuestionBar& bar,
                     std::function<void(browser::QuestionAnswer)> clicked) override {
    m_questions.show(slot, bar, std::move(clicked));
  }
  void set_question_buttons(browser::QuestionSlot slot, const std::vector<bool>& sensitive) override {
    m_questions.set_buttons(slot, sensitive);
  }
  void close_question(browser::QuestionSlot slot) override { m_questions.close(slot); }
  void show_download_row(std::uint64_t id, const browser::DownloadRowView& row,
                         std::function<void(browser::DownloadAction)> act) override {
    m_downloads.show_row(id, row, std::move(act));
  }
  void remove_download_row(std::uint64_t id) override { m_downloads.remove_row(id); }
  void set_bars_hidden(bool hidden) override;
  void show_full_screen_notice(const std::optional<browser::FullScreenNotice>& notice) override;
  void leave_full_screen() override;
  bool window_active() const override;
  void notify_desktop(const std::string& title, const std::string& body, const std::string& icon) override;
  Result<void> open_file(const std::filesystem::path& file) override;
  void show_in_folder(const std::filesystem::path& file) override;
  std::optional<std::string> program_for_scheme(const std::string& scheme) override;
  Result<void> open_address(const std::string& url) override;
  void end_web_process() override;
  std::vector<std::string> content_types_of(const std::filesystem::path& file) const override;
  bool content_type_is_a(std::string_view type, std::string_view family) const override;
  void download(const std::string& url) override;

  browser::TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> fire) override;
  void cancel_timer(browser::TimerId id) override;

 private:
  struct HiddenBar {
    g_object_ptr<GtkWidget> widget;  // held while hidden, so its handler can come off whenever this goes
    bool wanted;  // whether its owner wants it shown once the bars come back
    gulong watch;
  };
  struct Timer;

  GtkWindow* window() const;
  void keep_hidden(GtkWidget* widget);
  void hide_for_full_screen(GtkWidget* bar);

  WebKitWebView* m_view;
  GtkWidget* m_frame;
  GtkWidget* m_page;  // what holds the view in the frame: an overlay, for the notices over it
  GtkWidget* m_notice = nullptr;  // the full-screen notice, in the overlay while shown
  QuestionBars m_questions;
  DownloadBar m_downloads;
  FindBar m_find_bar;  // its widgets, made when it first shows, are the frame's
  std::vector<HiddenBar> m_hidden;
  bool m_hiding = false;
  bool m_watching_network = false;
  browser::TimerId m_last_timer = 0;
  struct ErrorLoad {
    browser::LoadId id;
    std::string url;
  };
  std::optional<ErrorLoad> m_error_load;  // put up, not yet committed
  browser::LoadId m_last_load = 0;
  std::map<browser::TimerId, guint> m_timers;  // GLib source ids
};

}  // namespace lindra::shell::gtk
