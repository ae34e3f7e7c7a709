#include "browser/runnable_files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lindra::browser {
namespace {

// The desktop's database, as far as these cases need it.
bool desktop_is_a(std::string_view type, std::string_view family) {
  if (family == "application/x-executable") return type == "application/x-shellscript" || type == "text/x-perl-script";
  return family == "text/plain" && type == "text/x-log";
}

TEST(MayRun, ByNameAndByEveryTypeKnownForTheFile) {
  const struct {
    std::string name;
    std::vector<std::string> types;
    bool runs;
  } cases[] = {
      {"course-tool.desktop", {"application/octet-stream"}, true},
      {"Course-Tool.DESKTOP", {}, true},
      {"tool.sh", {"text/plain"}, true},
      {"lab.jar", {"application/zip"}, true},
      {"setup.exe", {}, true},
      {"setup.exe. ", {}, true},
      {"update.msi", {}, true},
      {"helper.ps1", {}, true},
      {"app.AppImage", {}, true},
      {"notes.pdf", {"application/pdf", "application/x-executable"}, true},  // contents are a program
      {"notes.pdf", {"application/pdf", "application/x-shellscript"}, true},  // a kind of program
      {"slides", {"application/x-msdownload; charset=binary"}, true},
      {"Slides", {"Application/X-MSDownload"}, true},
      {"thing", {"application/x-wine-extension-vbs"}, true},
      // Disk images: opening one mounts it.
      {"course-vm.iso", {}, true},
      {"usb.IMG", {}, true},
      {"lab.vhd", {}, true},
      {"lab.vhdx", {}, true},
      {"image", {"application/x-cd-image"}, true},
      {"image", {"application/x-raw-disk-image"}, true},
      {"notes.pdf", {"application/pdf", "application/pdf"}, false},
      {"week 3 notes.txt", {"text/plain"}, false},
      {"server.log", {"text/x-log"}, false},
      {"photos.zip", {"application/zip"}, false},
      {"essay.docx", {"application/vnd.openxmlformats-officedocument.wordprocessingml.document"}, false},
      {"desktop", {}, false},   // a name with no extension
      {".desktop-notes", {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(may_run(c.name, c.types, desktop_is_a), c.runs) << c.name;
}

}  // namespace
}  // namespace lindra::browser
