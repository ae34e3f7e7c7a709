/*
 * Checks that a label can be reserved once until it is released, and that malformed labels are
 * refused with a message.
 */
#include <gtest/gtest.h>

#include "shell/window_registry.hpp"

namespace lindra::shell {
namespace {

TEST(WindowRegistry, ASecondWindowUnderALabelInUseFailsNamingTheLabel) {
  WindowRegistry windows;
  ASSERT_TRUE(windows.reserve("main"));
  auto again = windows.reserve("main");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "a window with label \"main\" already exists");
  // The refused second call must not have added an entry.
  EXPECT_EQ(windows.size(), 1u);

  // Once the first window is gone the label is free again.
  windows.release("main");
  EXPECT_TRUE(windows.reserve("main"));
}

TEST(WindowRegistry, LabelsAreLettersDigitsAndFewMarks) {
  WindowRegistry windows;
  // These share one registry, so they must differ: a repeat would fail as already in use.
  for (const char* good : {"main", "Main-2", "a/b:c_d", "0"}) EXPECT_TRUE(windows.reserve(good)) << good;
  for (const char* bad : {"", "main window", "main.1", "ä", "main\n"}) {
    auto reserved = windows.reserve(bad);
    // Stops here on success, because error() is read next.
    ASSERT_FALSE(reserved) << bad;
    EXPECT_NE(reserved.error().message.find("not valid"), std::string::npos);
  }
}

}  // namespace
}  // namespace lindra::shell
