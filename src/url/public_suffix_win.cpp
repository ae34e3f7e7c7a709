#include "url/public_suffix.hpp"

namespace lindra::url {

// Windows has no copy of the list of its own: the program carries the one it was built with.
std::optional<std::string_view> listed_registrable_domain(std::string_view name) {
  return table_registrable_domain(name);
}

}  // namespace lindra::url
