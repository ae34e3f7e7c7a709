#include "url/public_suffix.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "url/idna.hpp"

namespace lindra::url {
namespace {

// The built-in copy (the Windows program's list) answers as the list's algorithm says; on Linux
// libpsl answers the same, for the same cases.
TEST(PublicSuffix, RegistrableDomainsByTheListsRules) {
  const struct {
    const char* name;
    const char* registrable;  // "" where there is none
  } cases[] = {
      {"lms.tarvolearn.com", "tarvolearn.com"},
      {"com", ""},
      {"co.uk", ""},
      {"a.b.co.uk", "b.co.uk"},
      {"a.x.github.io", "x.github.io"},
      {"github.io", ""},
      {"b.ck", ""},          // *.ck: every child of ck is a suffix
      {"a.b.ck", "a.b.ck"},
      {"www.ck", "www.ck"},  // !www.ck
      {"a.www.ck", "www.ck"},
      {"a.b.city.kawasaki.jp", "city.kawasaki.jp"},  // an exception under a wildcard
      {"a.b.kawasaki.jp", "a.b.kawasaki.jp"},
      {"x.xn--55qx5d.cn", "x.xn--55qx5d.cn"},
      {"a.b.example", "b.example"},
      {"localhost", ""},
  };
  for (const auto& c : cases) {
    const auto table = table_registrable_domain(c.name);
    EXPECT_EQ(table.value_or(""), c.registrable) << c.name;
    EXPECT_EQ(listed_registrable_domain(c.name).value_or(""), c.registrable) << c.name;
  }
}

#ifndef _WIN32
// Every rule of the list, and names one and two labels below it, answered by libpsl and by the
// built-in copy alike: the copy is the list, read as libpsl reads it.
TEST(PublicSuffix, TheBuiltInCopyAgreesWithLibpslOnEveryRule) {
  std::ifstream list(LINDRA_PUBLIC_SUFFIX_LIST);
  ASSERT_TRUE(list) << LINDRA_PUBLIC_SUFFIX_LIST;
  std::string line;
  int rules = 0;
  int differences = 0;
  while (std::getline(list, line)) {
    std::string rule = line.substr(0, line.find_first_of(" \t\r"));
    if (rule.empty() || rule.starts_with("//")) continue;
    if (rule.starts_with("!")) rule.erase(0, 1);
    if (rule.starts_with("*.")) rule.replace(0, 1, "w");
    const auto name = domain_to_ascii(rule);
    ASSERT_TRUE(name) << rule;
    ++rules;
    for (const std::string& probe : {*name, "a." + *name, "b.a." + *name}) {
      const auto ours = table_registrable_domain(probe);
      const auto theirs = listed_registrable_domain(probe);
      if (ours != theirs && ++differences <= 20) {
        ADD_FAILURE() << probe << ": built-in " << ours.value_or("(none)") << ", libpsl " << theirs.value_or("(none)");
      }
    }
  }
  EXPECT_GT(rules, 9000);
  EXPECT_EQ(differences, 0);
}
#endif

}  // namespace
}  // namespace lindra::url
