#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>

#include "browser/browser_view.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace lindra::shell::gtk {

// The bar below the page: a row per download as the download list draws it (name, a type icon,
// progress, status and buttons), newest on top; hidden while it has none. Owned by whoever packs
// it; its widget goes with the frame.
class DownloadBar {
 public:
  DownloadBar();
  DownloadBar(const DownloadBar&) = delete;
  DownloadBar& operator=(const DownloadBar&) = delete;

  GtkWidget* widget() const { return m_bar.get(); }
  void show_row(std::uint64_t id, const browser::DownloadRowView& row, std::function<void(browser::DownloadAction)> act);
  void remove_row(std::uint64_t id);

 private:
  struct Row;

  g_object_ptr<GtkWidget> m_bar;  // held whoever packs it; the rows may go with the frame before it
  GtkWidget* m_rows;
  std::map<std::uint64_t, Row*> m_shown;  // each owned by its row widget
};

}  // namespace lindra::shell::gtk
