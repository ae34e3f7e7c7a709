#include <libpsl.h>

#include <string>

#include "url/public_suffix.hpp"

namespace lindra::url {

std::optional<std::string_view> listed_registrable_domain(std::string_view name) {
  // The newest list the system has (the publicsuffix package's, updated with it), else the one
  // libpsl was built with. Loaded once, kept for the life of the process.
  static const psl_ctx_t* const list = psl_latest(nullptr);
  if (list == nullptr || name.empty()) return std::nullopt;
  const std::string text(name);
  const char* const found = psl_registrable_domain(list, text.c_str());
  if (found == nullptr) return std::nullopt;
  return name.substr(static_cast<std::size_t>(found - text.c_str()));
}

}  // namespace lindra::url
