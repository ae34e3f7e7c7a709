// Prints the package kind that this very executable reports. A test rewrites the marker in a copy
// of it and runs the copy, to see that the running query reads the rewritten bytes.
#include <cstdio>

#include "config/package_kind.hpp"

int main() {
  const auto kind = lindra::config::package_kind();
  std::printf("%s\n", kind ? std::string(lindra::config::package_kind_name(*kind)).c_str() : "none");
  return 0;
}
