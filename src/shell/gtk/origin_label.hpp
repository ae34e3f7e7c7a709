#pragma once

#include <gtk/gtk.h>

#include <string_view>

namespace lindra::shell::gtk {

// An origin in a place that may be too narrow for it: the subdomains give way from their start
// ("https://…login.attacker.example"), the registrable domain and the port never do, so a long host
// cannot push the part that says whose page it is out of view. One label, whose text is chosen
// for the width it is given.
GtkWidget* make_origin_label();
void set_origin_label(GtkWidget* origin_label, std::string_view origin);

}  // namespace lindra::shell::gtk
