#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "browser/browser_view.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace lindra::shell::gtk {

// The permission prompt: an info bar above the page with the question, Block and Allow (Alt+B,
// Alt+A, so the page keeps the focus) and a close button. One at a time, in `area`.
class PermissionBar {
 public:
  explicit PermissionBar(GtkWidget* area) : m_area(g_object_ptr<GtkWidget>::ref(area)) {}
  ~PermissionBar() { close(); }
  PermissionBar(const PermissionBar&) = delete;
  PermissionBar& operator=(const PermissionBar&) = delete;

  void show(const std::string& text, std::function<void(browser::PromptChoice)> answered);
  void close();

 private:
  void respond(int response);

  g_object_ptr<GtkWidget> m_area;  // the box above the view that holds the prompt
  g_object_ptr<GtkWidget> m_bar;
  std::function<void(browser::PromptChoice)> m_answered;
};

}  // namespace lindra::shell::gtk
