#include "browser/load_errors.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace lindra::browser {
namespace {

struct Code {
  std::string_view domain;
  std::string_view code;
};

// Ended because another load took its place: WebKitGTK's cancellation of a superseded load, a
// navigation its policy turned into something else (a download), a media load it starts anew,
// a download the user cancelled.
constexpr std::array<Code, 4> kSuperseded = {{
    {"WebKitNetworkError", "cancelled"},
    {"WebKitPolicyError", "frame-load-interrupted-by-policy-change"},
    {"WebKitPluginError", "will-handle-load"},
    {"WebKitDownloadError", "cancelled-by-user"},
}};

struct Kind {
  Code code;
  LoadFailure failure;
};

// GIO's network errors, by the names of their codes.
constexpr std::array<Kind, 4> kNetworkKinds = {{
    {{"g-io-error-quark", "connection-refused"}, LoadFailure::refused},
    {{"g-io-error-quark", "host-unreachable"}, LoadFailure::refused},
    {{"g-io-error-quark", "network-unreachable"}, LoadFailure::offline},
    {{"g-io-error-quark", "timed-out"}, LoadFailure::timed_out},
}};

// A certificate's problems in the order they are told, by the names of GIO's certificate flags.
struct Problem {
  std::string_view name;
  std::string_view words;
};
constexpr std::array<Problem, 6> kProblems = {{
    {"unknown-ca", " is not issued by a known authority"},
    {"bad-identity", " does not belong to this site"},
    {"not-activated", " is not valid yet"},
    {"expired", " has expired"},
    {"revoked", " has been revoked"},
    {"insecure", " uses an insecure algorithm"},
}};

std::string certificate_words(const std::vector<std::string>& problems) {
  std::string text = "The certificate";
  bool any = false;
  for (const Problem& problem : kProblems) {
    if (std::ranges::find(problems, problem.name) == problems.end()) continue;
    text += any ? ", and" : "";
    text += problem.words;
    any = true;
  }
  return any ? text + "." : "The certificate could not be checked.";
}

LoadFailure failure_of(const EngineLoadError& error) {
  // With no network at all, that is what the person needs to know, whatever the load then said.
  if (!error.network_available) return LoadFailure::offline;
  if (error.domain == "g-resolver-error-quark") return LoadFailure::address_not_found;
  if (error.domain == "g-tls-error-quark") return LoadFailure::not_secure;
  const auto kind = std::ranges::find_if(
      kNetworkKinds, [&](const Kind& k) { return k.code.domain == error.domain && k.code.code == error.code; });
  return kind != kNetworkKinds.end() ? kind->failure : LoadFailure::other;
}

}  // namespace

std::optional<LoadFailureReport> classify_load_error(const EngineLoadError& error) {
  if (error.certificate_refused) {
    return LoadFailureReport{error.url, LoadFailure::not_secure, certificate_words(error.certificate_problems)};
  }
  const bool superseded = std::ranges::any_of(
      kSuperseded, [&](const Code& c) { return c.domain == error.domain && c.code == error.code; });
  if (superseded) return std::nullopt;
  return LoadFailureReport{error.url, failure_of(error), error.message};
}

}  // namespace lindra::browser
