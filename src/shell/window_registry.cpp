/*
 * Keeps window labels unique through one set: reserve checks a label's form before inserting it,
 * so a refused label leaves the set unchanged, and release frees a label for reuse, ignoring
 * unknown ones.
 */
#include "shell/window_registry.hpp"

#include "config/window_settings.hpp"

namespace lindra::shell {

Result<void> WindowRegistry::reserve(std::string_view label) {
  if (!config::is_valid_window_label(label)) {
    return fail("window label \"" + std::string(label) +
                "\" is not valid: use only letters, digits, '-', '/', ':' and '_'");
  }
  if (!m_labels.emplace(label).second) {
    return fail("a window with label \"" + std::string(label) + "\" already exists");
  }
  return {};
}

void WindowRegistry::release(std::string_view label) {
  if (const auto it = m_labels.find(label); it != m_labels.end()) m_labels.erase(it);
}

}  // namespace lindra::shell
