/*
 * Turns the find bar's search state into its label, the first matching case winning.
 */
#include "browser/find_count.hpp"

namespace lindra::browser {

std::string find_count_text(bool searched, bool found, unsigned matches, unsigned current) {
  if (!searched) return {};
  if (!found) return "No matches";
  // Comes before the position: a fresh search already has current at 1, which would otherwise read
  // "1 of" a number past the cap.
  if (matches > kMaxCountedMatches) return "More than " + std::to_string(kMaxCountedMatches) + " matches";
  if (current > 0 && current <= matches) return std::to_string(current) + " of " + std::to_string(matches);
  return matches == 1 ? "1 match" : std::to_string(matches) + " matches";
}

}  // namespace lindra::browser
