#pragma once

#include <string_view>

// The program's identity, written once. The build reads these lines too (the Windows version
// block and manifest, the installers), so keep each one a single `constexpr` literal.
namespace lindra::config::identity {

inline constexpr std::string_view kProductName = "Tarvo Lindra LMS";
inline constexpr std::string_view kVersion = "2.0.0";
inline constexpr std::string_view kIdentifier = "com.tarvolearn.lindradesktop";
inline constexpr std::string_view kWindowTitle = "Tarvo Lindra LMS";
inline constexpr std::string_view kDescription = "Desktop wrapper for the Tarvo Lindra LMS website";
inline constexpr std::string_view kAuthors = "Maret Kallas";
inline constexpr std::string_view kPackageName = "tarvo-lindra-desktop";

}  // namespace lindra::config::identity
