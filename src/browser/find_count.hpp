#pragma once

#include <string>

namespace lindra::browser {

// The engine counts matches up to this many; past it the bar says "More than 1000 matches".
inline constexpr unsigned kMaxCountedMatches = 1000;

// What the find bar says about the text searched: nothing before a search, "No matches",
// "1 match", "3 matches", "2 of 3" once a match is selected (`current` counts from 1; 0 while
// not known), "More than 1000 matches".
std::string find_count_text(bool searched, bool found, unsigned matches, unsigned current);

}  // namespace lindra::browser
