#include "browser/runnable_files.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace lindra::browser {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Extensions whose usual program runs the file, on Linux and through a Windows runtime. Data
// formats that merely may hold macros (documents) open in their editors and are not listed.
constexpr std::array kRunnableExtensions = {
    // launchers and shortcuts
    "desktop", "kdelnk", "lnk", "url", "scf", "pif", "application", "appref-ms", "jnlp",
    // shell and other interpreters
    "sh", "bash", "zsh", "csh", "tcsh", "ksh", "fish", "command", "run", "py", "pyw", "pyc", "pyz", "pl", "rb",
    "php", "lua", "tcl",
    // Windows programs and scripts
    "exe", "com", "scr", "cpl", "msc", "dll", "ocx", "sys", "drv", "bat", "cmd", "js", "jse", "vbs", "vbe", "vb",
    "wsf", "wsh", "ws", "ps1", "psm1", "hta", "reg", "inf", "sct", "gadget", "xbap",
    // archives that are programs, and installer packages
    "jar", "apk", "xapk", "xpi", "crx", "msi", "msp", "mst", "msix", "msixbundle", "appx", "appxbundle",
    "appinstaller", "deb", "rpm", "snap", "flatpak", "flatpakref", "flatpakrepo", "appimage", "pkg", "mpkg", "dmg",
    "app", "so", "ko", "elf",
    // disk images: opening one mounts it, and the desktop then offers what it holds (its autorun,
    // its programs) as a drive of its own
    "iso", "img", "vhd", "vhdx"};

// Content types (each with the types the desktop counts as kinds of it) whose program runs them.
constexpr std::array kRunnableTypes = {
    "application/x-executable", "application/x-pie-executable", "application/x-sharedlib",
    "application/x-mach-binary", "application/x-desktop", "application/x-shellscript", "application/x-csh",
    "text/x-python", "text/x-python3", "application/x-python-code", "application/x-perl", "application/x-ruby",
    "application/x-php", "text/x-tcl", "application/javascript", "text/javascript", "application/x-javascript",
    "application/java-archive", "application/x-java-archive", "application/x-java-jnlp-file",
    "application/x-ms-dos-executable", "application/x-msdos-program", "application/x-msdownload",
    "application/vnd.microsoft.portable-executable", "application/x-ms-ne-executable", "application/x-dosexec",
    "application/x-msi", "application/x-ms-installer", "application/x-ms-shortcut", "application/x-mswinurl",
    "application/x-bat", "text/x-msdos-batch", "application/x-vbscript", "text/vbscript", "application/hta",
    "application/x-ms-application", "text/x-ms-regedit", "application/vnd.debian.binary-package",
    "application/x-deb", "application/x-rpm", "application/x-redhat-package-manager", "application/vnd.appimage",
    "application/x-iso9660-appimage", "application/x-appimage", "application/vnd.flatpak",
    "application/vnd.flatpak.ref", "application/vnd.flatpak.repo", "application/vnd.snap",
    "application/vnd.android.package-archive", "application/x-xpinstall", "application/x-chrome-extension",
    "application/vnd.ms-appx", "application/msix", "application/x-apple-diskimage",
    "application/vnd.apple.installer+xml", "application/x-cd-image", "application/x-iso9660-image",
    "application/x-raw-disk-image", "application/x-vhd-disk", "application/x-vhdx-disk"};

// A Windows runtime on the desktop registers a type of this form for each extension it runs.
constexpr std::string_view kWindowsRuntimeTypes = "application/x-wine-extension-";

// The extension the desktop goes by: after the last dot, once the trailing dots and spaces that
// Windows drops from a name are gone ("setup.exe. " is "setup.exe" there).
std::string extension_of(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return lower(name.substr(dot + 1));
}

}  // namespace

std::string bare_content_type(std::string_view type) {
  type = type.substr(0, type.find(';'));
  while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back()))) type.remove_suffix(1);
  while (!type.empty() && std::isspace(static_cast<unsigned char>(type.front()))) type.remove_prefix(1);
  return lower(type);
}

bool may_run(std::string_view name, std::span<const std::string> content_types, const ContentTypeTest& is_a) {
  const std::string extension = extension_of(name);
  if (!extension.empty() && std::ranges::find(kRunnableExtensions, extension) != kRunnableExtensions.end()) {
    return true;
  }
  for (const auto& given : content_types) {
    const std::string type = bare_content_type(given);
    if (type.empty()) continue;
    if (type.starts_with(kWindowsRuntimeTypes)) return true;
    for (const std::string_view family : kRunnableTypes) {
      if (type == family || is_a(type, family)) return true;
    }
  }
  return false;
}

}  // namespace lindra::browser
