#include "browser/load_errors.hpp"

#include <gtest/gtest.h>

namespace lindra::browser {
namespace {

// What each way the engine ends a load means: the kind of failure the page tells, or none for a
// load that another took the place of.
TEST(LoadErrors, EachEngineErrorIsOneKindOfFailure) {
  const struct {
    const char* domain;
    const char* code;
    bool network = true;
    std::optional<LoadFailure> expected;
  } cases[] = {
      {"g-resolver-error-quark", "not-found", true, LoadFailure::address_not_found},
      {"g-resolver-error-quark", "temporary-failure", true, LoadFailure::address_not_found},
      {"g-io-error-quark", "connection-refused", true, LoadFailure::refused},
      {"g-io-error-quark", "host-unreachable", true, LoadFailure::refused},
      {"g-io-error-quark", "network-unreachable", true, LoadFailure::offline},
      {"g-io-error-quark", "timed-out", true, LoadFailure::timed_out},
      {"g-io-error-quark", "connection-closed", true, LoadFailure::other},
      {"g-tls-error-quark", "bad-certificate", true, LoadFailure::not_secure},
      {"WebKitNetworkError", "failed", true, LoadFailure::other},
      {"WebKitPolicyError", "cannot-show-uri", true, LoadFailure::other},
      {"some-other-quark", "7", true, LoadFailure::other},
      // No network at all: that is what is told, whatever the load said.
      {"g-resolver-error-quark", "not-found", false, LoadFailure::offline},
      {"g-io-error-quark", "timed-out", false, LoadFailure::offline},
      // Another load took its place: no failure at all, network or not.
      {"WebKitNetworkError", "cancelled", true, std::nullopt},
      {"WebKitPolicyError", "frame-load-interrupted-by-policy-change", true, std::nullopt},
      {"WebKitPluginError", "will-handle-load", true, std::nullopt},
      {"WebKitDownloadError", "cancelled-by-user", false, std::nullopt},
  };
  for (const auto& c : cases) {
    EngineLoadError error;
    error.url = "https://lms.example/a";
    error.domain = c.domain;
    error.code = c.code;
    error.network_available = c.network;
    error.message = "the engine's words";
    const auto report = classify_load_error(error);
    ASSERT_EQ(report.has_value(), c.expected.has_value()) << c.domain << " " << c.code;
    if (!report) continue;
    EXPECT_EQ(report->failure, *c.expected) << c.domain << " " << c.code;
    EXPECT_EQ(report->url, "https://lms.example/a");
    EXPECT_EQ(report->message, "the engine's words");
  }
}

// A certificate the engine refused is told in plain words, its problems in a fixed order.
TEST(LoadErrors, ACertificatesProblemsAreToldInPlainWords) {
  const struct {
    std::vector<std::string> problems;
    const char* words;
  } cases[] = {
      {{"expired"}, "The certificate has expired."},
      {{"expired", "unknown-ca"}, "The certificate is not issued by a known authority, and has expired."},
      {{"bad-identity", "revoked", "insecure"},
       "The certificate does not belong to this site, and has been revoked, and uses an insecure algorithm."},
      {{"not-activated"}, "The certificate is not valid yet."},
      {{"generic-error"}, "The certificate could not be checked."},
      {{}, "The certificate could not be checked."},
  };
  for (const auto& c : cases) {
    EngineLoadError error;
    error.url = "https://lms.example/";
    error.certificate_refused = true;
    error.certificate_problems = c.problems;
    const auto report = classify_load_error(error);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->failure, LoadFailure::not_secure);
    EXPECT_EQ(report->message, c.words);
  }
}

}  // namespace
}  // namespace lindra::browser
