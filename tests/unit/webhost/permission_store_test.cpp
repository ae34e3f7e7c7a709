#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "webhost/permission_store.hpp"

namespace lindra::webhost {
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
  fs::path file() const { return m_folder / PermissionStore::kFileName; }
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
    PermissionKind kind;
    const char* detail;
    const char* text;
  } cases[] = {
      {PermissionKind::camera, "", "https://lms.example wants to use your camera"},
      {PermissionKind::microphone, "", "https://lms.example wants to use your microphone"},
      {PermissionKind::camera_and_microphone, "", "https://lms.example wants to use your camera and microphone"},
      {PermissionKind::display_capture, "", "https://lms.example wants to share your screen"},
      {PermissionKind::notifications, "", "https://lms.example wants to show notifications"},
      {PermissionKind::geolocation, "", "https://lms.example wants to know your location"},
      {PermissionKind::clipboard_read, "", "https://lms.example wants to see what you copied to the clipboard"},
      {PermissionKind::media_key_system, "org.w3.clearkey",
       "https://lms.example wants to play protected content (org.w3.clearkey)"},
      {PermissionKind::website_data_access, "video.example",
       "video.example wants to use its cookies and website data while you are on https://lms.example"},
      {PermissionKind::other, "", "https://lms.example wants a permission this program does not know"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(permission_prompt_text(c.kind, kLms, c.detail), c.text) << static_cast<int>(c.kind);
  }
}

TEST(PermissionKinds, RememberedKindsHaveNamesThatReadBack) {
  for (const auto kind : {PermissionKind::camera, PermissionKind::microphone, PermissionKind::notifications,
                          PermissionKind::geolocation, PermissionKind::media_key_system}) {
    ASSERT_TRUE(permission_name(kind)) << static_cast<int>(kind);
    EXPECT_EQ(permission_kind_named(*permission_name(kind)), kind);
  }
  EXPECT_FALSE(permission_kind_named("clipboard-read"));
  EXPECT_FALSE(permission_kind_named("Camera"));
}

TEST(PermissionStoreRules, SettledAnswerPerKind) {
  PermissionStore store;  // memory only
  ASSERT_TRUE(store.remember(kLms, PermissionKind::camera, PermissionAnswer::allow));
  ASSERT_TRUE(store.remember(kLms, PermissionKind::notifications, PermissionAnswer::block));
  // Asked each time: an answer is not kept, so the next request asks again.
  ASSERT_TRUE(store.remember(kLms, PermissionKind::clipboard_read, PermissionAnswer::allow));
  ASSERT_TRUE(store.remember(kLms, PermissionKind::display_capture, PermissionAnswer::allow));
  using A = PermissionAnswer;
  const struct {
    std::optional<std::string> origin;
    PermissionKind kind;
    std::optional<A> answer;
  } cases[] = {
      {kLms, PermissionKind::camera, A::allow},
      {kLms, PermissionKind::microphone, std::nullopt},
      {kLms, PermissionKind::camera_and_microphone, std::nullopt},  // half known: ask for both
      {kLms, PermissionKind::notifications, A::block},
      {kLms, PermissionKind::geolocation, std::nullopt},
      {kLms, PermissionKind::clipboard_read, std::nullopt},
      {kLms, PermissionKind::display_capture, std::nullopt},
      {kLms, PermissionKind::website_data_access, std::nullopt},
      {kLms, PermissionKind::device_info, A::allow},  // follows the camera
      {kOther, PermissionKind::device_info, A::block},
      {kOther, PermissionKind::camera, std::nullopt},  // answers belong to their origin
      {kOther, PermissionKind::pointer_lock, A::allow},
      {kOther, PermissionKind::other, A::block},
      {std::nullopt, PermissionKind::notifications, A::block},  // a page without an origin
      {std::nullopt, PermissionKind::pointer_lock, A::block},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store.settled_answer(c.origin, c.kind), c.answer)
        << c.origin.value_or("(none)") << " " << static_cast<int>(c.kind);
  }
}

TEST(PermissionStoreRules, CameraAndMicrophoneIsKeptAsItsTwoParts) {
  PermissionStore store;
  ASSERT_TRUE(store.remember(kLms, PermissionKind::camera_and_microphone, PermissionAnswer::allow));
  EXPECT_EQ(store.remembered(kLms, PermissionKind::camera), PermissionAnswer::allow);
  EXPECT_EQ(store.remembered(kLms, PermissionKind::microphone), PermissionAnswer::allow);
  ASSERT_TRUE(store.remember(kLms, PermissionKind::microphone, PermissionAnswer::block));
  EXPECT_EQ(store.remembered(kLms, PermissionKind::camera_and_microphone), PermissionAnswer::block);
  EXPECT_EQ(store.settled_answer(kLms, PermissionKind::device_info), PermissionAnswer::allow);
}

TEST_F(PermissionStoreTest, AnswersSurviveARestartAndForgettingIsPerOrigin) {
  {
    PermissionStore store(m_folder);
    ASSERT_TRUE(store.load());  // no file yet: empty
    ASSERT_TRUE(store.remember(kLms, PermissionKind::notifications, PermissionAnswer::allow));
    ASSERT_TRUE(store.remember(kLms, PermissionKind::geolocation, PermissionAnswer::block));
    ASSERT_TRUE(store.remember(kOther, PermissionKind::notifications, PermissionAnswer::block));
  }
  PermissionStore again(m_folder);
  ASSERT_TRUE(again.load());
  EXPECT_EQ(again.remembered(kLms, PermissionKind::notifications), PermissionAnswer::allow);
  EXPECT_EQ(again.remembered(kLms, PermissionKind::geolocation), PermissionAnswer::block);
  EXPECT_EQ(again.origins_with(PermissionKind::notifications, PermissionAnswer::allow),
            std::vector<std::string>{kLms});
  EXPECT_EQ(again.origins_with(PermissionKind::notifications, PermissionAnswer::block),
            std::vector<std::string>{kOther});

  ASSERT_TRUE(again.forget(kLms));
  PermissionStore after_forgetting(m_folder);
  ASSERT_TRUE(after_forgetting.load());
  EXPECT_FALSE(after_forgetting.remembered(kLms, PermissionKind::notifications));
  EXPECT_FALSE(after_forgetting.remembered(kLms, PermissionKind::geolocation));
  EXPECT_EQ(after_forgetting.remembered(kOther, PermissionKind::notifications), PermissionAnswer::block);
}

TEST_F(PermissionStoreTest, ReplacingTheFileLeavesOnlyTheFile) {
  PermissionStore store(m_folder);
  ASSERT_TRUE(store.load());
  ASSERT_TRUE(store.remember(kLms, PermissionKind::camera, PermissionAnswer::allow));
  ASSERT_TRUE(store.remember(kLms, PermissionKind::camera, PermissionAnswer::block));
  EXPECT_EQ(listing(m_folder), std::set<std::string>{std::string(PermissionStore::kFileName)});
  EXPECT_EQ(read_file(file()),
            "{\n  \"sites\": {\n    \"https://lms.example\": {\n      \"camera\": \"block\"\n    }\n  },\n"
            "  \"version\": 1\n}\n");
}

TEST_F(PermissionStoreTest, WithoutAFolderNothingIsWritten) {
  PermissionStore store;
  ASSERT_TRUE(store.load());
  ASSERT_TRUE(store.remember(kLms, PermissionKind::camera, PermissionAnswer::allow));
  EXPECT_EQ(store.remembered(kLms, PermissionKind::camera), PermissionAnswer::allow);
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
    PermissionStore store(m_folder);
    const auto loaded = store.load();
    ASSERT_FALSE(loaded) << text;
    EXPECT_NE(loaded.error().message.find(file().string()), std::string::npos) << loaded.error().message;
    EXPECT_FALSE(store.remembered(kLms, PermissionKind::camera)) << text;
    EXPECT_FALSE(fs::exists(file())) << text;
    // Each damaged file has its own name: none replaces an earlier one.
    const std::string aside = std::string(PermissionStore::kDamagedName) + (number > 1 ? "-" + std::to_string(number) : "");
    EXPECT_EQ(read_file(m_folder / aside), text) << aside;
    EXPECT_NE(loaded.error().message.find(aside), std::string::npos) << loaded.error().message;
    // The store works on: a new answer writes a fresh file and leaves the damaged one as it was.
    ASSERT_TRUE(store.remember(kLms, PermissionKind::camera, PermissionAnswer::allow));
    EXPECT_EQ(read_file(m_folder / aside), text);
    PermissionStore reread(m_folder);
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.remembered(kLms, PermissionKind::camera), PermissionAnswer::allow);
  }
}

TEST_F(PermissionStoreTest, AFileThatCannotBeMovedAsideIsNeverWrittenOver) {
  // A folder where the file should be cannot be parsed; every damaged name is taken too.
  fs::create_directories(file());
  for (int number = 1; number < 1000; ++number) {
    std::ofstream(m_folder / (std::string(PermissionStore::kDamagedName) +
                              (number > 1 ? "-" + std::to_string(number) : ""))) << "earlier";
  }
  PermissionStore store(m_folder);
  ASSERT_FALSE(store.load());
  EXPECT_FALSE(store.remember(kLms, PermissionKind::camera, PermissionAnswer::allow));
  EXPECT_EQ(store.remembered(kLms, PermissionKind::camera), PermissionAnswer::allow);  // for this run
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_FALSE(fs::exists(m_folder / PermissionStore::kTempName));
}

}  // namespace
}  // namespace lindra::webhost
