// package_kind_of FILE: the kind the package-kind query answers for the marker inside FILE (an
// executable, perhaps an installed one), or "none". Exit status 2 when FILE cannot be read or
// does not hold the marker's prefix exactly once.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "config/package_kind.hpp"

using namespace lindra::config;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: package_kind_of FILE\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string data(std::istreambuf_iterator<char>(file), {});
  if (!file && !file.eof()) {
    std::fprintf(stderr, "package_kind_of: cannot read %s\n", argv[1]);
    return 2;
  }
  const auto at = data.find(kPackageKindPrefix);
  if (at == std::string::npos || data.find(kPackageKindPrefix, at + 1) != std::string::npos) {
    std::fprintf(stderr, "package_kind_of: %s holds the marker prefix %s\n", argv[1],
                 at == std::string::npos ? "nowhere" : "more than once");
    return 2;
  }
  const auto kind = package_kind_from_marker(std::string_view(data).substr(at, kPackageKindMarkerSize));
  std::printf("%s\n", kind ? std::string(package_kind_name(*kind)).c_str() : "none");
  return 0;
}
