/*
 * Asks through a modal task dialog with two buttons of its own and turns the chosen identifier
 * into the answer. Only Close gives false.
 */
#include "shell/win32/restart_dialog.hpp"

#include <commctrl.h>

#include <string>

namespace lindra::shell::win32 {
namespace {

constexpr int kStartAgain = 100;
constexpr int kClose = 101;

}  // namespace

bool ask_restart_with_dialog(HWND owner) {
  wchar_t title[256]{};
  // The dialog carries its owner's title, cut to 255 characters if longer.
  GetWindowTextW(owner, title, static_cast<int>(std::size(title)));
  const TASKDIALOG_BUTTON buttons[] = {{kStartAgain, L"Start Again"}, {kClose, L"Close"}};
  // Cancellation is not among the flags, so Escape does not end the dialog.
  TASKDIALOGCONFIG dialog{};
  dialog.cbSize = sizeof dialog;
  dialog.hwndParent = owner;
  dialog.pszWindowTitle = title;
  dialog.pszMainIcon = TD_WARNING_ICON;
  dialog.pszMainInstruction = L"The page stopped again";
  dialog.pszContent =
      L"The part of the program that shows web pages stopped again right after it was started over. "
      L"Start it again, or close the window; anything not yet saved on the page is lost.";
  dialog.pButtons = buttons;
  dialog.cButtons = static_cast<UINT>(std::size(buttons));
  // Enter starts the page again unless the user moves to the other button.
  dialog.nDefaultButton = kStartAgain;
  int chosen = 0;
  // A dialog that cannot be shown leaves nothing to choose: starting again is the way back.
  if (FAILED(TaskDialogIndirect(&dialog, &chosen, nullptr, nullptr))) return true;
  return chosen != kClose;
}

}  // namespace lindra::shell::win32
