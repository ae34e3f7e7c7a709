#include <algorithm>
#include <span>
#include <vector>

#include "url/public_suffix.hpp"
#include "url/public_suffix_rules.hpp"

namespace lindra::url {
namespace {

bool listed(std::span<const std::string_view> table, std::string_view name) {
  return std::ranges::binary_search(table, name);
}

}  // namespace

// The list's algorithm: an exception rule prevails over every other, else the matching rule with
// the most labels, else "*" (the last label alone is the public suffix).
std::optional<std::string_view> table_registrable_domain(std::string_view name) {
  namespace rules = public_suffix_rules;
  std::vector<std::size_t> starts{0};  // where each label begins
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '.') starts.push_back(i + 1);
  }
  const std::size_t count = starts.size();
  const auto from = [&](std::size_t label) { return name.substr(starts[label]); };
  std::optional<std::size_t> suffix;  // the public suffix's first label
  for (std::size_t label = 0; label < count && !suffix; ++label) {
    if (listed(rules::kException, from(label))) suffix = label + 1;
  }
  for (std::size_t label = 0; label < count && !suffix; ++label) {
    const bool wildcard = label + 1 < count && listed(rules::kWildcard, from(label + 1));
    if (wildcard || listed(rules::kExact, from(label))) suffix = label;
  }
  if (!suffix) suffix = count - 1;
  if (*suffix == 0) return std::nullopt;
  return from(*suffix - 1);
}

}  // namespace lindra::url
