#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace lindra::browser {

// What a download row offers.
enum class DownloadAction { cancel, open, show_in_folder, retry, remove };

// The notice that the page fills the screen: whose page it is, and how to leave.
struct FullScreenNotice {
  std::string origin;  // as the origin bar names it ("unknown source" for an opaque origin)
  std::string text;    // what follows it: "is full screen · Press Esc to exit full screen"
};

// One row of the download bar, as it is to be drawn.
struct DownloadRowView {
  std::string name;      // empty until the engine names the file
  std::string status;    // "1.2 MB of 3.0 MB", "Done — 3.0 MB", "Failed — reason", "Cancelled"
  std::optional<double> progress;  // 0..1 while running with a known size; none: no bar, or pulsing
  bool running = false;  // a bar (pulsing when progress is unknown)
  bool failed = false;   // the status is drawn as an error
  std::vector<DownloadAction> actions;  // buttons, in this order
};

using TimerId = std::uint64_t;

// A load the program started in the view itself (an error page), as the view numbers them; 0 is
// none of the program's: a load of the engine's (a link, a script, a reload, the start address).
using LoadId = std::uint64_t;

// Where a question stands above the page: one in each place at a time.
enum class QuestionSlot { permission, external_link, unresponsive };

// A question (or a notice without buttons) as its bar draws it: a line of text and buttons,
// right to left in the order given, and a close button.
struct QuestionBar {
  enum class Kind { info, question, warning };
  Kind kind = Kind::info;
  // Who asks, drawn so that its end (the registrable domain and port) always shows; empty: the
  // text alone, cut at its end where it does not fit.
  std::string origin;
  std::string text;
  std::vector<std::string> buttons;  // labels with a mnemonic ("_Open"); answered by index
  // The button that takes the keyboard focus as the bar appears; none: the page keeps it.
  std::optional<std::size_t> focus;
};

// A click on a question's bar: a button's index, or none for its close button (or Escape).
using QuestionAnswer = std::optional<std::size_t>;

// The web view and the window parts around it, as the browser features drive them: the engine
// side (reload, show this page), the bars and dialogs (show this prompt, update this row), and
// the toolkit's timers. The Linux adapter implements it for a WebKitGTK view in its frame; the
// features own no widget and call no toolkit. Everything runs on the UI thread.
class BrowserView {
 public:
  virtual ~BrowserView() = default;

  // --- the page
  virtual std::string page_url() const = 0;
  virtual void reload() = 0;
  virtual void reload_bypassing_cache() = 0;
  virtual void go_back() = 0;     // nothing where there is no page to go back to
  virtual void go_forward() = 0;
  virtual void stop_loading() = 0;
  virtual void print() = 0;       // the print dialog over the window
  // Shows `html` in place of the page at `url`, which it stands in for: a reload loads `url`.
  // Its commit, if it gets that far, names the load returned here.
  virtual LoadId show_error_page(const std::string& html, const std::string& url) = 0;
  // The engine's record of which origins may show notifications, for pages loaded from now on.
  virtual void set_notification_permissions(const std::vector<std::string>& allowed,
                                            const std::vector<std::string>& blocked) = 0;
  // From now on the adapter raises network_changed when the system's network comes or goes.
  virtual void watch_network() = 0;

  // --- the bars and dialogs
  virtual void open_find_bar() = 0;
  virtual void find_next() = 0;
  virtual void find_previous() = 0;
  // Draws `bar` in `slot` above the page, in place of what was there, with every button taking
  // input. `clicked` is called for each click on it, its close button and Escape; the bar stays
  // until it is closed from here. Closing it calls nothing.
  virtual void show_question(QuestionSlot slot, const QuestionBar& bar, std::function<void(QuestionAnswer)> clicked) = 0;
  // Which of the bar's buttons take input now (by index); the close button always does.
  virtual void set_question_buttons(QuestionSlot slot, const std::vector<bool>& sensitive) = 0;
  virtual void close_question(QuestionSlot slot) = 0;
  // Adds the row `id` (newest on top) or redraws it. `act` is called for its buttons.
  virtual void show_download_row(std::uint64_t id, const DownloadRowView& row,
                                 std::function<void(DownloadAction)> act) = 0;
  virtual void remove_download_row(std::uint64_t id) = 0;
  // Every bar around the page hidden (the page alone on the screen), or back as it was.
  virtual void set_bars_hidden(bool hidden) = 0;
  // The notice over the page while it fills the screen, or none.
  virtual void show_full_screen_notice(const std::optional<FullScreenNotice>& notice) = 0;
  // Ends the page's full screen, as Escape does; full_screen_changed(false) follows.
  virtual void leave_full_screen() = 0;
  // Whether the user is looking at the window, and a notification on the desktop for when not.
  virtual bool window_active() const = 0;
  virtual void notify_desktop(const std::string& title, const std::string& body, const std::string& icon) = 0;
  // Hands a saved file to the desktop: the program for its type, or its folder with it selected.
  virtual Result<void> open_file(const std::filesystem::path& file) = 0;
  virtual void show_in_folder(const std::filesystem::path& file) = 0;
  // The desktop's program for addresses of `scheme` ("mailto"), by the name it shows; none when
  // no program takes them.
  virtual std::optional<std::string> program_for_scheme(const std::string& scheme) = 0;
  // Hands `url` to that program, as started from the window.
  virtual Result<void> open_address(const std::string& url) = 0;

  // --- the web content process
  // Ends the page's web content process (a hung page's); web_process_ended follows, as ended by
  // the program.
  virtual void end_web_process() = 0;
  // The content types the desktop gives a saved file: one from its name, one from its contents
  // alone (either may be empty), and whether a type is a kind of another in the desktop's type
  // database.
  virtual std::vector<std::string> content_types_of(const std::filesystem::path& file) const = 0;
  virtual bool content_type_is_a(std::string_view type, std::string_view family) const = 0;
  // Downloads `url` again, as the user asked; it is reported as a download of the user's.
  virtual void download(const std::string& url) = 0;

  // --- timers
  virtual TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
  virtual void cancel_timer(TimerId id) = 0;
};

}  // namespace lindra::browser
