#include "shell/gtk/origin_bar.hpp"

#include "browser/log.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/origin_label.hpp"

namespace lindra::shell::gtk {
namespace {

constexpr char kOriginBarCss[] = R"(
.lindra-origin-bar {
  padding: 3px 10px;
  background-color: @theme_base_color;
  border-bottom: 1px solid @borders;
}
.lindra-origin-bar label { font-size: smaller; }
.lindra-origin-bar .lindra-not-secure { color: @error_color; font-weight: bold; }
)";

constexpr char kSecurityKey[] = "lindra-security-label";
constexpr char kOriginKey[] = "lindra-origin-label";

void style_origin_bar(GtkWidget* widget) {
  static GtkCssProvider* provider = [] {
    GtkCssProvider* made = gtk_css_provider_new();
    gtk_css_provider_load_from_data(made, kOriginBarCss, -1, nullptr);
    return made;  // kept for the life of the process, as the style context keeps it
  }();
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// What the bar says, each time it changes: the origin it names is the one thing a person must be able
// to check afterwards (a bug report, a test), and it is no secret (no path, no query).
void log_bar(std::string_view line) {
  static const browser::LogSink log = browser::stderr_log("origin bar");
  log(line);
}

}  // namespace

GtkWidget* make_origin_bar() {
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_style_context_add_class(gtk_widget_get_style_context(bar), "lindra-origin-bar");
  GtkWidget* security = gtk_label_new("Not secure");
  gtk_style_context_add_class(gtk_widget_get_style_context(security), "lindra-not-secure");
  GtkWidget* origin = make_origin_label();
  for (GtkWidget* widget : {bar, security, origin}) style_origin_bar(widget);
  // What the bar shows of a long origin depends on the width it gets: each text it settles on is
  // logged too.
  g_signal_connect(origin, "notify::label", G_CALLBACK(+[](GtkWidget* label, GParamSpec*, gpointer) {
                     if (gtk_widget_get_visible(gtk_widget_get_parent(label))) {
                       log_bar(std::string("shows ") + gtk_label_get_text(GTK_LABEL(label)));
                     }
                   }), nullptr);
  gtk_box_pack_start(GTK_BOX(bar), security, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar), origin, TRUE, TRUE, 0);
  g_object_set_data(G_OBJECT(bar), kSecurityKey, security);
  g_object_set_data(G_OBJECT(bar), kOriginKey, origin);
  gtk_widget_show_all(bar);
  gtk_widget_hide(bar);
  gtk_widget_set_no_show_all(bar, TRUE);
  return bar;
}

void show_origin_bar(GtkWidget* bar, const std::optional<webhost::OriginNotice>& notice) {
  if (!notice) {
    if (gtk_widget_get_visible(bar)) log_bar("hidden");
    gtk_widget_hide(bar);
    return;
  }
  auto* security = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(bar), kSecurityKey));
  auto* origin = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(bar), kOriginKey));
  gtk_widget_set_visible(security, !notice->secure);
  set_origin_label(origin, notice->origin);
  const std::string text = webhost::origin_notice_text(*notice);
  gtk_widget_set_tooltip_text(bar, text.c_str());
  gtk_widget_show(bar);
  log_bar("names " + text);
}

}  // namespace lindra::shell::gtk
