#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "browser/site_permission_store.hpp"

namespace lindra::browser {
namespace {

namespace fs = std::filesystem;

constexpr char kLms[] = "https://lms.example";
constexpr char kOther[] = "http://127.0.0.1:8080";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class PermissionStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    m_folder = fs::temp_directory_path() / (std::string("lindra-permissions-") + test->name());
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
  }
  void TearDown() override { fs::remove_all(m_folder); }
  fs::path file() const { return m_folder / SitePermissionStore::kFileName; }
  void write(std::string_view text) const { std::ofstream(file(), std::ios::binary) << text; }

  fs::path m_folder;
};

TEST(PermissionOrigin, IsTheSchemeHostAndPortOfWebPagesOnly) {
  const struct {
    const char* url;
    std::optional<std::string> origin;
  } cases[] = {
      {"https://lms.example/course/1?x#y", "https://lms.example"},
      {"https://lms.example:443/", "https://lms.example"},
      {"https://LMS.Example:8443/a", "https://lms.example:8443"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"https://user:secret@lms.example/", "https://lms.example"},
      {"about:blank", std::nullopt},
      {"data:text/html,hi", std::nullopt},
      {"file:///home/me/page.html", std::nullopt},
      {"lindra://localhost/index.html", std::nullopt},
      {"not a url", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(permission_origin(c.url), c.origin) << c.url;
}

TEST(PermissionKinds, PromptTextNamesTheOriginAndWhatItAsksFor) {
  const struct {
    SitePermissionKind kind;
    const char* detail;
    const char* text;
  } cases[] = {
      {SitePermissionKind::camera, "", "https://lms.example wants to use your camera"},
      {SitePermissionKind::microphone, "", "https://lms.example wants to use your microphone"},
      {SitePermissionKind::camera_and_microphone, "", "https://lms.example wants to use your camera and microphone"},
      {SitePermissionKind::display_capture, "", "https://lms.example wants to share your screen"},
      {SitePermissionKind::notifications, "", "https://lms.example wants to show notifications"},
      {SitePermissionKind::geolocation, "", "https://lms.example wants to know your location"},
      {SitePermissionKind::clipboard_read, "", "https://lms.example wants to see what you copied to the clipboard"},
      {SitePermissionKind::media_key_system, "org.w3.clearkey",
       "https://lms.example wants to play protected content (org.w3.clearkey)"},
      {SitePermissionKind::website_data_access, "video.example",
       "video.example wants to use its cookies and website data while you are on https://lms.example"},
      {SitePermissionKind::other, "", "https://lms.example wants a permission this program does not know"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(permission_prompt_text(c.kind, kLms, c.detail), c.text) << static_cast<int>(c.kind);
  }
}

TEST(PermissionKinds, RememberedKindsHaveNamesThatReadBack) {
  for (const auto kind : {SitePermissionKind::camera, SitePermissionKind::microphone, SitePermissionKind::notifications,
                          SitePermissionKind::geolocation, SitePermissionKind::media_key_system}) {
    ASSERT_TRUE(permission_name(kind)) << static_cast<int>(kind);
    EXPECT_EQ(permission_kind_named(*permission_name(kind)), kind);
  }
  EXPECT_FALSE(permission_kind_named("clipboard-read"));
  EXPECT_FALSE(permission_kind_named("Camera"));
}

TEST(PermissionStoreRules, SettledAnswerPerKind) {
  SitePermissionStore store;  // memory only
  ASSERT_TRUE(store.remember(kLms, SitePermissionKind::camera, SitePermissionAnswer::allow));
  ASSERT_TRUE(store.remember(kLms, SitePermissionKind::notifications, SitePermissionAnswer::block));
  // Asked each time: an answer is not kept, so the next request asks again.
  ASSERT_TRUE(store.remember(kLms, SitePermissionKind::clipboard_read, SitePermissionAnswer::allow));
  ASSERT_TRUE(store.remember(kLms, SitePermissionKind::display_capture, SitePermissionAnswer::allow));
  using A = SitePermissionAnswer;
  const struct {
    std::optional<std::string> origin;
    SitePermissionKind kind;
    std::optional<A> answer;
  } cases[] = {
      {kLms, SitePermissionKind::camera, A::allow},
      {kLms, SitePermissionKind::microphone, std::nullopt},
      {kLms, SitePermissionKind::camera_and_microphone, std::nullopt},  // half known: ask for both
      {kLms, SitePermissionKind::notifications, A::block},
      {kLms, SitePermissionKind::geolocation, std::nullopt},
      {kLms, SitePermissionKind::clipboard_read, std::nullopt},
      {kLms, SitePermissionKind::display_capture, std::nullopt},
      {kLms, SitePermissionKind::website_data_access, std::nullopt},
      {kLms, SitePermissionKind::device_info, A::allow},  // follows the camera
      {kOther, SitePermissionKind::device_info, A::block},
      {kOther, SitePermissionKind::camera, std::nullopt},  // answers belong to their origin
      {kOther, SitePermissionKind::pointer_lock, A::allow},
      {kOther, SitePermissionKind::other, A::block},
      {std::nullopt, SitePermissionKind::notifications, A::block},  // a page without an origin
      {std::nullopt, SitePermissionKind::pointer_lock, A::block},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store.settled_answer(c.origin, c.kind), c.answer)
        << c.origin.value_or("(none)") << " " << static_cast<int>(c.kind);
  }
}

TEST(PermissionStoreRules, CameraAndMicrophoneIsKeptAsItsTwoParts) {
  SitePermissionStore store;
  ASSERT_TRUE(store.remember(kLms, SitePermissionKind::camera_and_microphone, SitePermissionAnswer::allow));
  EXPECT_EQ(store.remembered(kLms, SitePermissionKind::camera), SitePermissionAnswer::allow);
  EXPECT_EQ(store.remembered(kLms, SitePermissionKind::microphone), SitePermissionAnswer::allow);
  ASSERT_TRUE(store.remember(kLms, SitePermissionKind::microphone, SitePermissionAnswer::block));
  EXPECT_EQ(store.remembered(kLms, SitePermissionKind::camera_and_microphone), SitePermissionAnswer::block);
  EXPECT_EQ(store.settled_answer(kLms, SitePermissionKind::device_info), SitePermissionAnswer::allow);
}

TEST_F(PermissionStoreTest, AnswersSurviveARestartAndForgettingIsPerOrigin) {
  {
    SitePermissionStore store(m_folder);
    ASSERT_TRUE(store.load());  // no file yet: empty
    ASSERT_TRUE(store.remember(kLms, SitePermissionKind::notifications, SitePermissionAnswer::allow));
    ASSERT_TRUE(store.remember(kLms, SitePermissionKind::geolocation, SitePermissionAnswer::block));
    ASSERT_TRUE(store.remember(kOther, SitePermissionKind::notifications, SitePermissionAnswer::block));
  }
  SitePermissionStore again(m_folder);
  ASSERT_TRUE(again.load());
  EXPECT_EQ(again.remembered(kLms, SitePermissionKind::notifications), SitePermissionAnswer::allow);
  EXPECT_EQ(again.remembered(kLms, SitePermissionKind::geolocation), SitePermissionAnswer::block);
  EXPECT_EQ(again.origins_with(SitePermissionKind::notifications, SitePermissionAnswer::allow),
            std::vector<std::string>{kLms});
  EXPECT_EQ(again.origins_with(SitePermissionKind::notifications, SitePermissionAnswer::block),
            std::vector<std::string>{kOther});

  ASSERT_TRUE(again.forget(kLms));
  SitePermissionStore after_forgetting(m_folder);
  ASSERT_TRUE(after_forgetting.load());
  EXPECT_FALSE(after_forgetting.remembered(kLms, SitePermissionKind::notifications));
  EXPECT_FALSE(after_forgetting.remembered(kLms, SitePermissionKind::geolocation));
  EXPECT_EQ(after_forgetting.remembered(kOther, SitePermissionKind::notifications), SitePermissionAnswer::block);
}

TEST_F(PermissionStoreTest, ReplacingTheFileLeavesOnlyTheFile) {
  SitePermissionStore store(m_folder);
  ASSERT_TRUE(store.load());
  ASSERT_TRUE(store.remember(kLms, SitePermissionKind::camera, SitePermissionAnswer::allow));
  ASSERT_TRUE(store.remember(kLms, SitePermissionKind::camera, SitePermissionAnswer::block));
  EXPECT_EQ(listing(m_folder), std::set<std::string>{std::string(SitePermissionStore::kFileName)});
  EXPECT_EQ(read_file(file()),
            "{\n  \"sites\": {\n    \"https://lms.example\": {\n      \"camera\": \"block\"\n    }\n  },\n"
            "  \"version\": 1\n}\n");
}

TEST_F(PermissionStoreTest, WithoutAFolderNothingIsWritten) {
  SitePermissionStore store;
  ASSERT_TRUE(store.load());
  ASSERT_TRUE(store.remember(kLms, SitePermissionKind::camera, SitePermissionAnswer::allow));
  EXPECT_EQ(store.remembered(kLms, SitePermissionKind::camera), SitePermissionAnswer::allow);
  EXPECT_TRUE(listing(m_folder).empty());
}

TEST_F(PermissionStoreTest, ADamagedFileReadsAsEmptyAndIsKeptAside) {
  const char* damaged[] = {
      "{\"version\": 1, \"sites\": {",                                           // cut short
      "[]",                                                                       // not an object
      "{\"version\": 2, \"sites\": {}}",                                          // a version not known
      "{\"version\": 1}",                                                         // no sites
      "{\"version\": 1, \"sites\": {\"https://lms.example/path\": {}}}",          // not an origin
      "{\"version\": 1, \"sites\": {\"https://lms.example\": \"allow\"}}",        // answers not an object
      "{\"version\": 1, \"sites\": {\"https://lms.example\": {\"camera\": 1}}}",  // answer not a word
      "{\"version\": 1, \"sites\": {\"https://lms.example\": {\"webcam\": \"allow\"}}}",  // unknown kind
      "\xff\xfe garbage",
  };
  int number = 0;
  for (const char* text : damaged) {
    ++number;
    write(text);
    SitePermissionStore store(m_folder);
    const auto loaded = store.load();
    ASSERT_FALSE(loaded) << text;
    EXPECT_NE(loaded.error().message.find(file().string()), std::string::npos) << loaded.error().message;
    EXPECT_FALSE(store.remembered(kLms, SitePermissionKind::camera)) << text;
    EXPECT_FALSE(fs::exists(file())) << text;
    // Each damaged file has its own name: none replaces an earlier one.
    const std::string aside = std::string(SitePermissionStore::kDamagedName) + (number > 1 ? "-" + std::to_string(number) : "");
    EXPECT_EQ(read_file(m_folder / aside), text) << aside;
    EXPECT_NE(loaded.error().message.find(aside), std::string::npos) << loaded.error().message;
    // The store works on: a new answer writes a fresh file and leaves the damaged one as it was.
    ASSERT_TRUE(store.remember(kLms, SitePermissionKind::camera, SitePermissionAnswer::allow));
    EXPECT_EQ(read_file(m_folder / aside), text);
    SitePermissionStore reread(m_folder);
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.remembered(kLms, SitePermissionKind::camera), SitePermissionAnswer::allow);
  }
}

TEST_F(PermissionStoreTest, AFileThatCannotBeMovedAsideIsNeverWrittenOver) {
  // A folder where the file should be cannot be parsed; every damaged name is taken too.
  fs::create_directories(file());
  for (int number = 1; number < 1000; ++number) {
    std::ofstream(m_folder / (std::string(SitePermissionStore::kDamagedName) +
                              (number > 1 ? "-" + std::to_string(number) : ""))) << "earlier";
  }
  SitePermissionStore store(m_folder);
  ASSERT_FALSE(store.load());
  EXPECT_FALSE(store.remember(kLms, SitePermissionKind::camera, SitePermissionAnswer::allow));
  EXPECT_EQ(store.remembered(kLms, SitePermissionKind::camera), SitePermissionAnswer::allow);  // for this run
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_FALSE(fs::exists(m_folder / SitePermissionStore::kTempName));
}

}  // namespace
}  // namespace lindra::browser
