#pragma once

#include <set>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace lindra::shell {

// The labels of the windows that exist. A label names at most one window at a time.
class WindowRegistry {
 public:
  // Takes the label for a new window; fails when it is malformed or already in use.
  Result<void> reserve(std::string_view label);
  void release(std::string_view label);
  bool contains(std::string_view label) const { return m_labels.contains(label); }
  std::size_t size() const { return m_labels.size(); }

 private:
  std::set<std::string, std::less<>> m_labels;
};

}  // namespace lindra::shell
