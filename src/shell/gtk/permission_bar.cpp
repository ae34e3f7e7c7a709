#include "shell/gtk/permission_bar.hpp"

#include <utility>

#include "browser/log.hpp"
#include "shell/gtk/origin_label.hpp"
#include "shell/ui_thread.hpp"

namespace lindra::shell::gtk {
namespace {

// When the question starts and stops taking answers: what someone (or a test) who wants to answer
// it as soon as it may be answered waits for.
void log_question(std::string_view line) {
  static const browser::LogSink log = browser::stderr_log("questions");
  log(line);
}

}  // namespace

void PermissionBar::show(const browser::PromptText& text, std::function<void(browser::PromptChoice)> answered) {
  close();
  m_answered = std::move(answered);
  GtkWidget* bar = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_QUESTION);
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), TRUE);
  // The prompt takes no focus itself, so typing into the page never answers it by accident.
  gtk_info_bar_add_button(GTK_INFO_BAR(bar), "_Block", GTK_RESPONSE_REJECT);
  gtk_info_bar_add_button(GTK_INFO_BAR(bar), "_Allow", GTK_RESPONSE_ACCEPT);
  // Who asks, whose end never gives way, then the question, whole. One line: a wrapping label
  // asks the bar for the height of its narrowest layout, which left an empty strip under it.
  GtkWidget* sentence = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  GtkWidget* origin = make_origin_label();
  set_origin_label(origin, text.origin);
  GtkWidget* question = gtk_label_new((" " + text.question).c_str());
  gtk_label_set_xalign(GTK_LABEL(question), 0.0F);
  gtk_label_set_single_line_mode(GTK_LABEL(question), TRUE);
  gtk_box_pack_start(GTK_BOX(sentence), origin, FALSE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(sentence), question, FALSE, FALSE, 0);
  gtk_widget_set_tooltip_text(sentence, (text.origin + " " + text.question).c_str());
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), sentence);
  g_signal_connect(bar, "response", G_CALLBACK(+[](GtkInfoBar*, int response, gpointer data) {
                     assert_ui_thread();
                     static_cast<PermissionBar*>(data)->respond(response);
                   }),
                   this);
  gtk_box_pack_start(GTK_BOX(m_area.get()), bar, FALSE, FALSE, 0);
  gtk_widget_show_all(bar);
  m_bar = g_object_ptr<GtkWidget>::ref(bar);

  GtkWidget* top = gtk_widget_get_toplevel(m_area.get());
  if (GTK_IS_WINDOW(top)) {
    m_window = g_object_ptr<GtkWidget>::ref(top);
    m_window_watch = g_signal_connect(top, "notify::is-active", G_CALLBACK(+[](GtkWindow* window, GParamSpec*, gpointer data) {
                                        assert_ui_thread();
                                        if (gtk_window_is_active(window)) static_cast<PermissionBar*>(data)->hold_input();
                                      }),
                                      this);
  }
  hold_input();
}

void PermissionBar::hold_input() {
  if (!m_bar) return;
  stop_holding();
  for (const int response : {GTK_RESPONSE_ACCEPT, GTK_RESPONSE_REJECT}) {
    gtk_info_bar_set_response_sensitive(GTK_INFO_BAR(m_bar.get()), response, FALSE);
  }
  log_question("the permission question holds its answers");
  m_hold = g_timeout_add(static_cast<guint>(browser::kPromptInputDelay.count()), +[](gpointer data) -> gboolean {
    assert_ui_thread();
    auto* self = static_cast<PermissionBar*>(data);
    self->m_hold = 0;
    for (const int response : {GTK_RESPONSE_ACCEPT, GTK_RESPONSE_REJECT}) {
      gtk_info_bar_set_response_sensitive(GTK_INFO_BAR(self->m_bar.get()), response, TRUE);
    }
    log_question("the permission question takes answers");
    return G_SOURCE_REMOVE;
  }, this);
}

void PermissionBar::stop_holding() {
  if (m_hold != 0) g_source_remove(m_hold);
  m_hold = 0;
}

void PermissionBar::close() {
  m_answered = {};
  stop_holding();
  if (m_window) g_signal_handler_disconnect(m_window.get(), m_window_watch);
  m_window = {};
  m_window_watch = 0;
  if (!m_bar) return;
  g_signal_handlers_disconnect_by_data(m_bar.get(), this);
  gtk_widget_destroy(m_bar.get());
  m_bar = {};
}

// Block and Allow cannot answer while they are held (they are insensitive); the close button
// can, as it only refuses.
void PermissionBar::respond(int response) {
  auto answered = std::exchange(m_answered, {});
  if (!answered) return;
  answered(response == GTK_RESPONSE_ACCEPT   ? browser::PromptChoice::allow
           : response == GTK_RESPONSE_REJECT ? browser::PromptChoice::block
                                             : browser::PromptChoice::dismiss);
}

}  // namespace lindra::shell::gtk
