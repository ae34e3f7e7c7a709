#include "shell/gtk/question_bars.hpp"

#include <string>
#include <utility>

#include "shell/gtk/origin_label.hpp"
#include "shell/ui_thread.hpp"

namespace lindra::shell::gtk {
namespace {

GtkMessageType message_type(browser::QuestionBar::Kind kind) {
  switch (kind) {
    case browser::QuestionBar::Kind::question:
      return GTK_MESSAGE_QUESTION;
    case browser::QuestionBar::Kind::warning:
      return GTK_MESSAGE_WARNING;
    case browser::QuestionBar::Kind::info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

bool holds_focus(GtkWidget* bar) {
  GtkWidget* top = gtk_widget_get_toplevel(bar);
  GtkWidget* focus = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
  return focus != nullptr && (focus == bar || gtk_widget_is_ancestor(focus, bar));
}

// Who asks, whose end never gives way, then the question, whole. One line: a wrapping label asks
// the bar for the height of its narrowest layout, which left an empty strip under it.
GtkWidget* sentence_of(const browser::QuestionBar& bar) {
  if (bar.origin.empty()) {
    GtkWidget* label = gtk_label_new(bar.text.c_str());
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_widget_set_tooltip_text(label, bar.text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
    return label;
  }
  GtkWidget* sentence = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  GtkWidget* origin = make_origin_label();
  set_origin_label(origin, bar.origin);
  GtkWidget* question = gtk_label_new((" " + bar.text).c_str());
  gtk_label_set_xalign(GTK_LABEL(question), 0.0F);
  gtk_label_set_single_line_mode(GTK_LABEL(question), TRUE);
  gtk_box_pack_start(GTK_BOX(sentence), origin, FALSE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(sentence), question, FALSE, FALSE, 0);
  gtk_widget_set_tooltip_text(sentence, (bar.origin + " " + bar.text).c_str());
  return sentence;
}

}  // namespace

struct QuestionBars::Shown {
  g_object_ptr<GtkWidget> bar;
  std::function<void(browser::QuestionAnswer)> clicked;
};

QuestionBars::QuestionBars(GtkWidget* area, GtkWidget* page) : m_area(g_object_ptr<GtkWidget>::ref(area)), m_page(page) {}

QuestionBars::~QuestionBars() {
  for (const auto& [slot, shown] : m_shown) {
    g_signal_handlers_disconnect_by_data(shown->bar.get(), shown.get());
    gtk_widget_destroy(shown->bar.get());
  }
}

void QuestionBars::show(browser::QuestionSlot slot, const browser::QuestionBar& drawn,
                        std::function<void(browser::QuestionAnswer)> clicked) {
  close(slot);
  GtkWidget* bar = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), message_type(drawn.kind));
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), TRUE);
  // Added right to left, so the first button stands at the right end, nearest the close button.
  GtkWidget* focused = nullptr;
  for (std::size_t i = drawn.buttons.size(); i-- > 0;) {
    GtkWidget* button = gtk_info_bar_add_button(GTK_INFO_BAR(bar), drawn.buttons[i].c_str(), static_cast<int>(i));
    if (drawn.focus == i) focused = button;
  }
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), sentence_of(drawn));

  auto shown = std::make_unique<Shown>(Shown{g_object_ptr<GtkWidget>::ref(bar), std::move(clicked)});
  // Escape and the close button answer with a negative response: none.
  g_signal_connect(bar, "response", G_CALLBACK(+[](GtkInfoBar*, int response, gpointer data) {
                     assert_ui_thread();
                     // Copied: the click may close this bar.
                     auto answer = static_cast<Shown*>(data)->clicked;
                     answer(response >= 0 ? browser::QuestionAnswer(static_cast<std::size_t>(response)) : std::nullopt);
                   }),
                   shown.get());
  gtk_box_pack_start(GTK_BOX(m_area.get()), bar, FALSE, FALSE, 0);
  gtk_widget_show_all(bar);
  if (focused != nullptr) {
    // Once in the window: a default button is the window's.
    gtk_info_bar_set_default_response(GTK_INFO_BAR(bar), static_cast<int>(*drawn.focus));
    gtk_widget_grab_focus(focused);
  }
  m_shown[slot] = std::move(shown);
}

void QuestionBars::set_buttons(browser::QuestionSlot slot, const std::vector<bool>& sensitive) {
  const auto it = m_shown.find(slot);
  if (it == m_shown.end()) return;
  for (std::size_t i = 0; i < sensitive.size(); ++i) {
    gtk_info_bar_set_response_sensitive(GTK_INFO_BAR(it->second->bar.get()), static_cast<int>(i), sensitive[i]);
  }
}

void QuestionBars::close(browser::QuestionSlot slot) {
  const auto it = m_shown.find(slot);
  if (it == m_shown.end()) return;
  const std::unique_ptr<Shown> shown = std::move(it->second);
  m_shown.erase(it);
  GtkWidget* bar = shown->bar.get();
  const bool had_focus = holds_focus(bar);
  g_signal_handlers_disconnect_by_data(bar, shown.get());
  gtk_widget_destroy(bar);
  if (had_focus) gtk_widget_grab_focus(m_page);
}

}  // namespace lindra::shell::gtk
