#include "browser/download_names.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace lindra::browser {
namespace {

TEST(DownloadFileName, KeepsOnlyAPlainFileName) {
  const struct {
    std::string suggested, expected;
  } cases[] = {
      {"course-notes.pdf", "course-notes.pdf"},
      {"../../.ssh/authorized_keys", "authorized_keys"},
      {"C:\\Users\\x\\evil.exe", "evil.exe"},
      {"dir/", "download"},
      {"", "download"},
      {"..", "download"},
      {" . ", "download"},
      {"a\nb\tc\x7f.txt", "abc.txt"},
      {"Übung 3 – Lösung.pdf", "Übung 3 – Lösung.pdf"},
      // Hidden names come out visible.
      {".bashrc", "bashrc"},
      {"...profile", "profile"},
      {" .ssh", "ssh"},
      {"notes.pdf.", "notes.pdf."},
      // C1 controls and the invisible format characters go, whatever the engine left.
      {"a\u0085b\u009B.txt", "ab.txt"},
      {"invoice\u202Efdp.exe", "invoicefdp.exe"},
      {"x\u061C\u200By\u200C\u200D\u200E\u200Fz.txt", "xyz.txt"},
      {"\u202A\u202B\u202C\u202Dname\u2060\u2066\u2067\u2068\u2069\uFEFF.txt", "name.txt"},
      {"\u200B.bashrc", "bashrc"},
      {"\u2061x", "x"},
      // Characters beside those ranges stay: they are visible.
      {"\u061B\u200A\u2010\u2070.txt", "\u061B\u200A\u2010\u2070.txt"},
      // Bytes that are not UTF-8 are kept as they came; only whole sequences are judged.
      {"a\xE2\x80.txt", "a\xE2\x80.txt"},
      {"\xC2\x85", "download"},
      {"\xC0\x85x", "\xC0\x85x"},
  };
  for (const auto& c : cases) EXPECT_EQ(download_file_name(c.suggested), c.expected) << c.suggested;
}

TEST(DownloadFileName, LongNamesAreCutBeforeTheExtensionAtACharacterBoundary) {
  std::string stem;
  for (int i = 0; i < 200; ++i) stem += "ä";  // two bytes each
  const std::string name = download_file_name(stem + ".pdf");
  EXPECT_LE(name.size(), 255u);
  EXPECT_TRUE(name.ends_with("ä.pdf")) << name;
}

// Names up to what a file system takes are kept whole, and still take a number beside a file of
// the same name, giving up the end of the stem to it.
TEST(DownloadFileName, NamesUpToTheFileSystemsLimitAreKeptAndNumbered) {
  std::string cjk;
  for (int i = 0; i < 78; ++i) cjk += "講";  // three bytes each
  const std::string cjk_name = cjk + "義.pdf";  // 241 bytes
  std::string longest(251, 'n');
  longest += ".pdf";  // 255 bytes
  for (const std::string& name : {cjk_name, longest}) {
    EXPECT_EQ(download_file_name(name), name);
    const std::string numbered = unique_file_name(name, [&](std::string_view n) { return n == name; });
    EXPECT_LE(numbered.size(), 255u);
    EXPECT_TRUE(numbered.ends_with(" (1).pdf")) << numbered;
    EXPECT_EQ(numbered.substr(0, 200), name.substr(0, 200));
  }
}

TEST(UniqueFileName, NumbersTheNameBeforeItsExtension) {
  const struct {
    std::set<std::string> taken;
    std::string name, expected;
  } cases[] = {
      {{}, "notes.pdf", "notes.pdf"},
      {{"notes.pdf"}, "notes.pdf", "notes (1).pdf"},
      {{"notes.pdf", "notes (1).pdf", "notes (2).pdf"}, "notes.pdf", "notes (3).pdf"},
      {{"archive.tar.gz"}, "archive.tar.gz", "archive (1).tar.gz"},
      {{"v1.2.zip"}, "v1.2.zip", "v1.2 (1).zip"},
      {{"README"}, "README", "README (1)"},
      {{".bashrc"}, ".bashrc", ".bashrc (1)"},
      {{"notes.pdf", "notes (2).pdf"}, "notes.pdf", "notes (1).pdf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unique_file_name(c.name, [&](std::string_view n) { return c.taken.contains(std::string(n)); }),
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace lindra::browser
