/*
 * Reads the system's non-client metrics for one DPI value and makes a new font from their message
 * entry.
 */
#include "shell/win32/message_font.hpp"

namespace lindra::shell::win32 {

HFONT make_message_font(int dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi))) {
    return nullptr;
  }
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

}  // namespace lindra::shell::win32
