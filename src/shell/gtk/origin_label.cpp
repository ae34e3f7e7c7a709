#include "shell/gtk/origin_label.hpp"

#include <string>

#include "url/origin_display.hpp"

namespace lindra::shell::gtk {
namespace {

constexpr char kPartsKey[] = "lindra-origin-parts";

// The text for the width the label was given, by the same rule the Windows bar uses: the
// subdomains give way a whole label at a time from their start.
void fit(GtkWidget* label, GdkRectangle* allocation, gpointer) {
  const auto* parts = static_cast<const url::OriginParts*>(g_object_get_data(G_OBJECT(label), kPartsKey));
  if (parts == nullptr) return;
  PangoLayout* layout = gtk_widget_create_pango_layout(label, nullptr);
  const std::string text = url::fit_origin("", *parts, [&](std::string_view candidate) {
    pango_layout_set_text(layout, candidate.data(), static_cast<int>(candidate.size()));
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    return width <= allocation->width;
  });
  g_object_unref(layout);
  // Only a change is set: the label then asks for its new size, and the width it gets back gives
  // the same text, so the layout settles in one more pass.
  if (text != gtk_label_get_text(GTK_LABEL(label))) gtk_label_set_text(GTK_LABEL(label), text.c_str());
}

}  // namespace

GtkWidget* make_origin_label() {
  GtkWidget* label = gtk_label_new("");
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  gtk_widget_set_can_focus(label, FALSE);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
  // The label asks for its whole text as its natural width and for next to nothing at the least,
  // so a narrow place gives it less and the fit above chooses the words; the ellipsis at the
  // start only shows where not even the registrable domain and the port fit.
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_START);
  g_signal_connect(label, "size-allocate", G_CALLBACK(fit), nullptr);
  gtk_widget_show(label);
  return label;
}

void set_origin_label(GtkWidget* origin_label, std::string_view origin) {
  auto* parts = new url::OriginParts(url::origin_parts(origin));
  g_object_set_data_full(G_OBJECT(origin_label), kPartsKey, parts,
                         [](gpointer data) { delete static_cast<url::OriginParts*>(data); });
  const std::string whole = parts->head + parts->tail;
  if (whole != gtk_label_get_text(GTK_LABEL(origin_label))) gtk_label_set_text(GTK_LABEL(origin_label), whole.c_str());
  gtk_widget_set_tooltip_text(origin_label, std::string(origin).c_str());
}

}  // namespace lindra::shell::gtk
