#include "shell/gtk/notice_bars.hpp"

#include <utility>

#include "browser/log.hpp"
#include "shell/ui_thread.hpp"

namespace lindra::shell::gtk {
namespace {

GtkMessageType message_type(browser::Notice::Kind kind) {
  switch (kind) {
    case browser::Notice::Kind::question:
      return GTK_MESSAGE_QUESTION;
    case browser::Notice::Kind::warning:
      return GTK_MESSAGE_WARNING;
    case browser::Notice::Kind::info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

bool holds_focus(GtkWidget* bar) {
  GtkWidget* top = gtk_widget_get_toplevel(bar);
  GtkWidget* focus = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
  return focus != nullptr && (focus == bar || gtk_widget_is_ancestor(focus, bar));
}

}  // namespace

struct NoticeBars::Shown {
  NoticeBars* owner;
  g_object_ptr<GtkWidget> bar;
  std::function<void(browser::NoticeAnswer)> answered;
  gint64 shown_at;
  guint takes_answers = 0;  // the timer that says when its buttons start to take input
};

NoticeBars::NoticeBars(GtkWidget* area, GtkWidget* page) : m_area(g_object_ptr<GtkWidget>::ref(area)), m_page(page) {}

NoticeBars::~NoticeBars() {
  for (const auto& [slot, shown] : m_shown) {
    if (shown->takes_answers != 0) g_source_remove(shown->takes_answers);
    g_signal_handlers_disconnect_by_data(shown->bar.get(), shown.get());
    gtk_widget_destroy(shown->bar.get());
  }
}

void NoticeBars::show(browser::NoticeSlot slot, const browser::Notice& notice,
                      std::function<void(browser::NoticeAnswer)> answered) {
  close(slot);
  GtkWidget* bar = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), message_type(notice.kind));
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), TRUE);
  // Added right to left, so the first button stands at the right end, nearest the close button.
  GtkWidget* focused = nullptr;
  for (std::size_t i = notice.buttons.size(); i-- > 0;) {
    GtkWidget* button = gtk_info_bar_add_button(GTK_INFO_BAR(bar), notice.buttons[i].c_str(), static_cast<int>(i));
    if (notice.default_button == i) focused = button;
  }
  GtkWidget* label = gtk_label_new(notice.text.c_str());
  // One line, as the permission prompt: the whole text in the tooltip.
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  gtk_widget_set_tooltip_text(label, notice.text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), label);

  auto shown = std::make_unique<Shown>(Shown{this, g_object_ptr<GtkWidget>::ref(bar), std::move(answered), g_get_monotonic_time()});
  g_signal_connect(bar, "response", G_CALLBACK(+[](GtkInfoBar*, int response, gpointer data) {
                     assert_ui_thread();
                     auto* answered_notice = static_cast<Shown*>(data);
                     answered_notice->owner->respond(*answered_notice, response);
                   }),
                   shown.get());
  gtk_box_pack_start(GTK_BOX(m_area.get()), bar, FALSE, FALSE, 0);
  gtk_widget_show_all(bar);
  // Once in the window: a default button is the window's.
  if (notice.default_button) gtk_info_bar_set_default_response(GTK_INFO_BAR(bar), static_cast<int>(*notice.default_button));
  if (focused != nullptr) gtk_widget_grab_focus(focused);
  if (!notice.buttons.empty()) {
    // Said when its buttons start to take input: what someone (or a test) who wants to answer the
    // notice as soon as it may be answered waits for.
    shown->takes_answers = g_timeout_add(static_cast<guint>(kInertMicroseconds / 1000), +[](gpointer data) -> gboolean {
      assert_ui_thread();
      static_cast<Shown*>(data)->takes_answers = 0;
      static const browser::LogSink log = browser::stderr_log("questions");
      log("the notice takes answers");
      return G_SOURCE_REMOVE;
    }, shown.get());
  }
  m_shown[slot] = std::move(shown);
}

void NoticeBars::close(browser::NoticeSlot slot) {
  const auto it = m_shown.find(slot);
  if (it == m_shown.end()) return;
  const std::unique_ptr<Shown> shown = std::move(it->second);
  m_shown.erase(it);
  if (shown->takes_answers != 0) g_source_remove(shown->takes_answers);
  GtkWidget* bar = shown->bar.get();
  const bool had_focus = holds_focus(bar);
  g_signal_handlers_disconnect_by_data(bar, shown.get());
  gtk_widget_destroy(bar);
  if (had_focus) gtk_widget_grab_focus(m_page);
}

void NoticeBars::respond(Shown& shown, int response) {
  // A button (never the close button or Escape, which only refuse) taken too soon is not the
  // user's answer to this notice.
  if (response >= 0 && g_get_monotonic_time() - shown.shown_at < kInertMicroseconds) return;
  auto answered = std::exchange(shown.answered, {});
  for (const auto& [slot, held] : m_shown) {
    if (held.get() != &shown) continue;
    close(slot);  // destroys `shown`
    break;
  }
  if (answered) answered(response >= 0 ? browser::NoticeAnswer(static_cast<std::size_t>(response)) : std::nullopt);
}

}  // namespace lindra::shell::gtk
