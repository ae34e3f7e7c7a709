#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "browser/browser_view.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace lindra::shell::gtk {

// The questions above the page (a permission, a link for another program, a page that does not
// respond): an info bar each, one per slot, in `area`. They only draw: which buttons take input,
// which holds the focus and when a click counts are the browser's questions' to say
// (browser::Questions). A bar that holds the focus gives it back to the page as it goes.
class QuestionBars {
 public:
  QuestionBars(GtkWidget* area, GtkWidget* page);
  ~QuestionBars();
  QuestionBars(const QuestionBars&) = delete;
  QuestionBars& operator=(const QuestionBars&) = delete;

  void show(browser::QuestionSlot slot, const browser::QuestionBar& bar,
            std::function<void(browser::QuestionAnswer)> clicked);
  void set_buttons(browser::QuestionSlot slot, const std::vector<bool>& sensitive);
  void close(browser::QuestionSlot slot);

 private:
  struct Shown;

  g_object_ptr<GtkWidget> m_area;
  GtkWidget* m_page;  // the web view, which outlives the bars
  std::map<browser::QuestionSlot, std::unique_ptr<Shown>> m_shown;
};

}  // namespace lindra::shell::gtk
