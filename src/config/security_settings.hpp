#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lindra::config {

// A content security policy: one policy text, or directive name -> sources.
using ContentSecurityPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

struct LocalFileScope {
  // A plain list of allowed paths, or explicit allow and deny lists.
  struct AllowDeny {
    std::vector<std::filesystem::path> allow, deny;
  };
  std::variant<std::vector<std::filesystem::path>, AllowDeny> paths;
};

struct LocalFileProtocol {
  bool enabled = false;
  LocalFileScope scope;
};

// How page calls reach the bridge: directly, or through an isolation frame with its own scripts.
struct PlainPattern {};
struct IsolationPattern {
  std::filesystem::path scripts_folder;
};
using CallPattern = std::variant<PlainPattern, IsolationPattern>;

// Extra headers on responses the application serves itself.
struct ResponseHeaders {
  std::optional<std::string> accessControlAllowCredentials;
  std::optional<std::string> accessControlAllowHeaders;
  std::optional<std::string> accessControlAllowMethods;
  std::optional<std::string> accessControlExposeHeaders;
  std::optional<std::string> accessControlMaxAge;
  std::optional<std::string> crossOriginEmbedderPolicy;
  std::optional<std::string> crossOriginOpenerPolicy;
  std::optional<std::string> crossOriginResourcePolicy;
  std::optional<std::string> permissionPolicy;
  std::optional<std::string> serviceWorkerAllowed;
  std::optional<std::string> timingAllowOrigin;
  std::optional<std::string> xContentTypeOptions;
  std::optional<std::string> shellCustomHeader;
};

struct SecuritySettings {
  std::optional<ContentSecurityPolicy> csp;
  std::optional<ContentSecurityPolicy> devCsp;
  bool freezePrototype = false;
  // A flag, or the directives whose policy the shell must leave alone.
  std::variant<bool, std::vector<std::string>> policyModificationDisabled = false;
  LocalFileProtocol localFileProtocol;
  CallPattern pattern = PlainPattern{};
  std::vector<std::string> capabilities;
  std::optional<ResponseHeaders> headers;
};

}  // namespace lindra::config
