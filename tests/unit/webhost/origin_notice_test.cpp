#include "webhost/origin_notice.hpp"

#include <gtest/gtest.h>

namespace lindra::webhost {
namespace {

TEST(OriginNotice, OnlyPagesOfAnotherWebOriginAreNamed) {
  const url::Origin lms = url::Url::parse("https://lms.example/").value().origin();
  const struct {
    const char* page;
    std::optional<OriginNotice> expected;
  } cases[] = {
      {"https://lms.example/course/7?x#y", std::nullopt},
      {"https://lms.example:443/", std::nullopt},
      {"https://user:pw@lms.example/", std::nullopt},
      {"https://sso.lms.example/login", OriginNotice{"https://sso.lms.example", true}},
      {"https://lms.example:8443/", OriginNotice{"https://lms.example:8443", true}},
      {"http://lms.example/", OriginNotice{"http://lms.example", false}},
      {"https://lms-example.evil.test/signin", OriginNotice{"https://lms-example.evil.test", true}},
      {"https://xn--lms-qoa.example/", OriginNotice{"https://xn--lms-qoa.example", true}},
      {"https://lmś.example/", OriginNotice{"https://xn--lm-3sa.example", true}},
      {"about:blank", std::nullopt},
      {"data:text/html,hi", std::nullopt},
      {"lindra://localhost/index.html", std::nullopt},
      {"not a url", OriginNotice{"not a url", false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(origin_notice(c.page, lms), c.expected) << c.page;
  }
}

TEST(OriginNotice, TheTextSaysWhenTheConnectionIsNotSecure) {
  EXPECT_EQ(origin_notice_text({"https://sso.example", true}), "https://sso.example");
  EXPECT_EQ(origin_notice_text({"http://example.org", false}), "Not secure \u00b7 http://example.org");
}

}  // namespace
}  // namespace lindra::webhost
