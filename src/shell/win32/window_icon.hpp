#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

#include "base/error.hpp"
#include "config/window_icon.hpp"

namespace lindra::shell::win32 {

struct IconDeleter {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using unique_icon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// A 32-bit icon with alpha made from a copy of the RGBA pixels (straight alpha, rows top to
// bottom). Fails on an empty image or a byte length other than width * height * 4.
Result<unique_icon> make_icon(const config::WindowIcon& image);

}  // namespace lindra::shell::win32
