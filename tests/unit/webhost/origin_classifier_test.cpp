#include <gtest/gtest.h>

#include "webhost/origin_classifier.hpp"

namespace lindra::webhost {
namespace {

TEST(OriginClassifier, LocalOnlyForTheFrontEndOriginAndTheHostsOwnScheme) {
  const auto frontend = url::Url::parse("https://lms.example.test/").value();
  struct Case {
    const char* page;
    bool local_own_scheme;       // engines that serve <scheme>://localhost
    bool local_localhost_form;   // engines that serve http://<scheme>.localhost
  };
  const Case cases[] = {
      {"https://lms.example.test/", true, true},
      {"https://lms.example.test/course/7?tab=grades#top", true, true},
      {"https://LMS.Example.Test:443/x", true, true},
      {"https://student:pw@lms.example.test/", true, true},
      {"http://lms.example.test/", false, false},
      {"https://lms.example.test:8443/", false, false},
      {"https://www.lms.example.test/", false, false},
      {"https://lms.example.test.evil.example/", false, false},
      {"https://evil.example/?https://lms.example.test/", false, false},
      {"blob:https://lms.example.test/0b5c-11", false, false},
      {"lindra://localhost/index.html", true, false},
      {"lindra://other/index.html", false, false},
      {"http://lindra.localhost/", false, true},
      {"https://lindra.localhost/x", false, true},
      {"http://lindra.localhost:8080/", false, true},
      {"http://lindra-ipc.localhost/", false, false},
      {"ftp://lindra.localhost/", false, false},
      {"about:blank", false, false},
      {"not a url", false, false},
  };
  const OriginClassifier own(&frontend, SchemeForm::own_scheme);
  const OriginClassifier subdomain(&frontend, SchemeForm::localhost_subdomain);
  for (const auto& c : cases) {
    EXPECT_EQ(own.classify(c.page).is_local(), c.local_own_scheme) << c.page;
    EXPECT_EQ(subdomain.classify(c.page).is_local(), c.local_localhost_form) << c.page;
  }
}

TEST(OriginClassifier, RemoteOriginsCarryThePageUrl) {
  const auto frontend = url::Url::parse("https://lms.example.test/").value();
  const OriginClassifier classifier(&frontend, SchemeForm::own_scheme);
  const auto origin = classifier.classify("https://Evil.Example/a b");
  ASSERT_FALSE(origin.is_local());
  EXPECT_EQ(origin.url, "https://evil.example/a%20b");
}

TEST(OriginClassifier, ExplicitPortsMustMatch) {
  const auto frontend = url::Url::parse("https://127.0.0.1:48443/").value();
  const OriginClassifier classifier(&frontend, SchemeForm::own_scheme);
  EXPECT_TRUE(classifier.classify("https://127.0.0.1:48443/page").is_local());
  EXPECT_FALSE(classifier.classify("https://127.0.0.1/page").is_local());
  EXPECT_FALSE(classifier.classify("https://localhost:48443/page").is_local());
}

TEST(OriginClassifier, SchemesTheApplicationRegistersAreLocal) {
  const auto frontend = url::Url::parse("https://lms.example.test/").value();
  const OriginClassifier own(&frontend, SchemeForm::own_scheme, {"reports"});
  EXPECT_TRUE(own.classify("reports://localhost/a").is_local());
  EXPECT_FALSE(own.classify("reports://elsewhere/a").is_local());
  const OriginClassifier subdomain(&frontend, SchemeForm::localhost_subdomain, {"reports"});
  EXPECT_TRUE(subdomain.classify("http://reports.localhost/a").is_local());
  EXPECT_FALSE(subdomain.classify("http://reportsx.localhost/a").is_local());
}

}  // namespace
}  // namespace lindra::webhost
