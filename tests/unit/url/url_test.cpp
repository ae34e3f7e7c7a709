// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "url/url.hpp"

namespace lindra::url {
namespace {

TEST(url_resolution, ResolvesAgainstLmsRoot) {
  const auto base = Url::parse("https://lms.example/");
  ASSERT_TRUE(base.has_value());
  for (const char* rel : {"index.html", "./index.html", "/index.html"}) {
    const auto url = Url::parse(rel, &*base);
    ASSERT_TRUE(url.has_value()) << rel;
    EXPECT_EQ(url->href(), "https://lms.example/index.html") << rel;
  }
}

}  // namespace
}  // namespace lindra::url
