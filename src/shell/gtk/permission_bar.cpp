#include "shell/gtk/permission_bar.hpp"

#include <utility>

#include "shell/ui_thread.hpp"

namespace lindra::shell::gtk {

void PermissionBar::show(const std::string& text, std::function<void(browser::PromptChoice)> answered) {
  close();
  m_answered = std::move(answered);
  GtkWidget* bar = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_QUESTION);
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), TRUE);
  // The prompt takes no focus itself, so typing into the page never answers it by accident.
  gtk_info_bar_add_button(GTK_INFO_BAR(bar), "_Block", GTK_RESPONSE_REJECT);
  gtk_info_bar_add_button(GTK_INFO_BAR(bar), "_Allow", GTK_RESPONSE_ACCEPT);
  GtkWidget* label = gtk_label_new(text.c_str());
  // One line: a wrapping label asks the bar for the height of its narrowest layout, which left
  // an empty strip under the prompt. The origin comes first, so cutting the end keeps it.
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  gtk_widget_set_tooltip_text(label, text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), label);
  g_signal_connect(bar, "response", G_CALLBACK(+[](GtkInfoBar*, int response, gpointer data) {
                     assert_ui_thread();
                     static_cast<PermissionBar*>(data)->respond(response);
                   }),
                   this);
  gtk_box_pack_start(GTK_BOX(m_area.get()), bar, FALSE, FALSE, 0);
  gtk_widget_show_all(bar);
  m_bar = g_object_ptr<GtkWidget>::ref(bar);
}

void PermissionBar::close() {
  m_answered = {};
  if (!m_bar) return;
  g_signal_handlers_disconnect_by_data(m_bar.get(), this);
  gtk_widget_destroy(m_bar.get());
  m_bar = {};
}

void PermissionBar::respond(int response) {
  auto answered = std::exchange(m_answered, {});
  if (!answered) return;
  answered(response == GTK_RESPONSE_ACCEPT   ? browser::PromptChoice::allow
           : response == GTK_RESPONSE_REJECT ? browser::PromptChoice::block
                                             : browser::PromptChoice::dismiss);
}

}  // namespace lindra::shell::gtk
