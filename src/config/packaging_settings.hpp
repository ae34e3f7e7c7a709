#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lindra::config {

// Package kinds, numbered in this order.
enum class PackageKind { deb, rpm, appimage, msi, nsis, app, dmg };

// The name a kind is reported under: "deb", "rpm", "appimage", "msi", "nsis", "app", "dmg".
std::string_view package_kind_name(PackageKind kind);

struct AllPackageKinds {};
using PackageKinds = std::variant<AllPackageKinds, std::vector<PackageKind>, PackageKind>;

// How the installer brings the web runtime when it is missing.
namespace web_runtime {
struct Skip {};
struct DownloadBootstrapper {
  bool silent = true;
};
struct EmbedBootstrapper {
  bool silent = true;
};
struct OfflineInstaller {
  bool silent = true;
};
struct FixedRuntime {
  std::filesystem::path path;  // relative to the executable's folder
};
}  // namespace web_runtime
using WebRuntimeInstall = std::variant<web_runtime::Skip, web_runtime::DownloadBootstrapper,
                                       web_runtime::EmbedBootstrapper, web_runtime::OfflineInstaller,
                                       web_runtime::FixedRuntime>;

// The inner option records of the installer tools are not set by this program; they stay opaque.
struct MsiSettings {
  std::map<std::string, std::string> options;
};
struct NsisSettings {
  std::map<std::string, std::string> options;
};

struct CustomSigner {
  std::string command;
  std::vector<std::string> arguments;
};

struct WindowsInstallerSettings {
  std::optional<std::string> signingDigest;
  std::optional<std::string> signingCertificate;
  std::optional<std::string> timestampServer;
  bool timestampProtocolFlag = false;
  WebRuntimeInstall webRuntimeInstall = web_runtime::DownloadBootstrapper{.silent = true};
  bool permitDowngrade = true;
  std::optional<MsiSettings> msiSettings;
  std::optional<NsisSettings> nsisSettings;
  std::optional<CustomSigner> customSigner;
};

struct FileTypeAssociation {
  std::vector<std::string> extensions;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> mimeType;
};

// Sections for the other platforms' packages, all at their defaults here.
struct OtherPlatformSettings {
  std::map<std::string, std::string> linux, macos, ios, android;
};

struct PackagingSettings {
  bool enabled = true;
  PackageKinds packageKinds = AllPackageKinds{};
  bool updateArtifacts = false;
  std::optional<std::string> publisherName;
  std::optional<std::string> homePageUrl;
  std::vector<std::string> iconFiles;
  std::optional<std::variant<std::vector<std::string>, std::map<std::string, std::string>>> extraResources;
  std::optional<std::string> copyrightText;
  std::optional<std::string> licenceName;
  std::optional<std::filesystem::path> licenceFile;
  std::optional<std::string> appCategory;
  std::optional<std::vector<FileTypeAssociation>> fileTypeAssociations;
  std::optional<std::string> summary;
  std::optional<std::string> fullDescription;
  bool localToolCache = false;
  std::optional<std::vector<std::filesystem::path>> sidecarPrograms;
  WindowsInstallerSettings windowsInstaller;
  OtherPlatformSettings otherPlatforms;
};

}  // namespace lindra::config
