// The browser features of one view against recorded browser parts: the permission prompt queue
// and what it remembers, downloads on a real folder, error pages and their retries, keys and full
// screen. Runs natively and, in the Windows build, under Wine.
#include "browser/browser_features.hpp"
#include "browser/find_count.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>

#include "recording_browser_view.hpp"

namespace lindra::browser {
namespace {

namespace fs = std::filesystem;
using testing::RecordingBrowserView;
using testing::RecordingDownload;
using PromptChoice = RecordingBrowserView::PromptChoice;

// Settles into `answers`; destroyed unsettled counts as refused, as the engine's request would be.
class CollectingResponder final : public PermissionResponder {
 public:
  explicit CollectingResponder(std::vector<std::string>& answers, std::string name)
      : m(answers), m_name(std::move(name)) {}
  ~CollectingResponder() override {
    if (!m_settled) m.push_back(m_name + " refused unsettled");
  }
  void settle(SitePermissionAnswer answer) override {
    m_settled = true;
    m.push_back(m_name + (answer == SitePermissionAnswer::allow ? " allowed" : " blocked"));
  }

 private:
  std::vector<std::string>& m;
  std::string m_name;
  bool m_settled = false;
};

// A load the engine ended with an error of `domain` and `code`.
EngineLoadError engine_error(std::string url, std::string domain, std::string code, std::string message = {}) {
  EngineLoadError error;
  error.url = std::move(url);
  error.domain = std::move(domain);
  error.code = std::move(code);
  error.message = std::move(message);
  return error;
}

// A load the engine ended because nothing answered at the address.
EngineLoadError refused(std::string url) {
  return engine_error(std::move(url), "g-io-error-quark", "connection-refused", "Connection refused");
}

std::set<std::string> listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class BrowserFeaturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    m_root = fs::temp_directory_path() / ("lindra-browser-test-" + std::to_string(random()));
    fs::create_directories(m_root / "profile");
    m_store.emplace(m_root / "profile");
    m_files.emplace([this] { return m_root / "Downloads"; });
    make();
  }
  void TearDown() override {
    m_features.reset();
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }
  void make() {
    m_features.reset();
    m_features.emplace(m_view, *m_store, *m_files,
                       BrowserLogs{log("permissions"), log("downloads"), log("pages"), log("links"), log("questions")});
  }
  LogSink log(std::string topic) {
    return [this, topic](std::string_view line) { m_log.push_back(topic + ": " + std::string(line)); };
  }
  void ask(std::string name, SitePermissionKind kind, std::string url = "https://lms.example/course/1") {
    m_features->permission_requested({kind, std::move(url), {}},
                                     std::make_unique<CollectingResponder>(m_answers, std::move(name)));
  }
  // As the engine reports a download: the navigation that led to it (a click of the user's, or a
  // page's script on its own), then the download.
  void start(const std::shared_ptr<RecordingDownload>& download) {
    m_features->navigation_requested({download->address, download->by_user()});
    m_features->download_started(download);
  }
  std::shared_ptr<RecordingDownload> download(std::string suggested) {
    auto made = std::make_shared<RecordingDownload>(std::move(suggested));
    start(made);
    return made;
  }
  fs::path downloads() const { return m_root / "Downloads"; }

  fs::path m_root;
  RecordingBrowserView m_view;
  std::optional<SitePermissionStore> m_store;
  std::optional<DownloadFiles> m_files;
  std::optional<BrowserFeatures> m_features;
  std::vector<std::string> m_answers;
  std::vector<std::string> m_log;
};

// --- permissions

TEST_F(BrowserFeaturesTest, KindsThatAreNeverAskedAreSettledWithoutAPrompt) {
  const struct {
    SitePermissionKind kind;
    const char* url;
    const char* answer;
  } cases[] = {
      {SitePermissionKind::pointer_lock, "https://lms.example/", "allowed"},
      {SitePermissionKind::other, "https://lms.example/", "blocked"},
      {SitePermissionKind::device_info, "https://lms.example/", "blocked"},  // no camera grant yet
      {SitePermissionKind::camera, "about:blank", "blocked"},                 // no web origin to keep it for
      {SitePermissionKind::notifications, "lindra://localhost/index.html", "blocked"},
      {SitePermissionKind::geolocation, "data:text/html,hi", "blocked"},
  };
  for (const auto& c : cases) {
    m_answers.clear();
    ask("request", c.kind, c.url);
    EXPECT_EQ(m_answers, std::vector<std::string>{std::string("request ") + c.answer}) << c.url;
  }
  EXPECT_FALSE(m_view.prompt);
}

TEST_F(BrowserFeaturesTest, AnAnswerIsRememberedPerOriginAndSettlesTheRequestsBehindIt) {
  ask("camera 1", SitePermissionKind::camera);
  ask("camera 2", SitePermissionKind::camera);
  ask("microphone", SitePermissionKind::microphone);
  ASSERT_EQ(m_view.prompt, "https://lms.example wants to use your camera");
  EXPECT_TRUE(m_answers.empty());

  m_view.answer(PromptChoice::allow);
  // The second camera request needed no prompt of its own; the microphone is asked next.
  EXPECT_EQ(m_answers, (std::vector<std::string>{"camera 1 allowed", "camera 2 allowed"}));
  ASSERT_EQ(m_view.prompt, "https://lms.example wants to use your microphone");
  m_view.answer(PromptChoice::block);
  EXPECT_EQ(m_answers.back(), "microphone blocked");
  EXPECT_FALSE(m_view.prompt);

  // Kept in the profile: a new store on the same folder (a restart) answers without asking.
  m_features.reset();
  m_store.emplace(m_root / "profile");
  ASSERT_TRUE(m_store->load());
  make();
  m_answers.clear();
  ask("camera again", SitePermissionKind::camera, "https://lms.example/other");
  ask("microphone again", SitePermissionKind::microphone);
  ask("camera elsewhere", SitePermissionKind::camera, "https://elsewhere.example/");
  EXPECT_EQ(m_answers, (std::vector<std::string>{"camera again allowed", "microphone again blocked"}));
  EXPECT_EQ(m_view.prompt, "https://elsewhere.example wants to use your camera");
}

// A page that asks on and on: eight requests wait, the rest are refused at once (and logged once),
// and nothing of that refusal is remembered.
TEST_F(BrowserFeaturesTest, APageThatAsksOnAndOnIsRefusedPastEightWaiting) {
  const SitePermissionKind kinds[] = {SitePermissionKind::camera, SitePermissionKind::microphone,
                                      SitePermissionKind::geolocation};
  for (int i = 0; i < 12; ++i) ask("request " + std::to_string(i), kinds[i % 3], "https://lms.example/" + std::to_string(i));
  EXPECT_EQ(m_answers, (std::vector<std::string>{"request 8 blocked", "request 9 blocked", "request 10 blocked",
                                                 "request 11 blocked"}));
  EXPECT_EQ(std::ranges::count(m_log, "permissions: refused: further permission requests of https://lms.example while 8 "
                                      "wait for the user"),
            1);
  EXPECT_FALSE(m_store->remembered("https://lms.example", SitePermissionKind::camera));
  // An answer makes room for one more; the next past the bound is refused without a second line.
  m_view.answer(PromptChoice::allow);
  EXPECT_EQ(m_answers.size(), 5u);
  ask("after", SitePermissionKind::notifications);
  EXPECT_EQ(m_answers.size(), 5u) << "waits now";
  ask("over", SitePermissionKind::notifications);
  EXPECT_EQ(m_answers.back(), "over blocked");
  EXPECT_EQ(std::ranges::count_if(m_log, [](const std::string& line) { return line.find("further") != std::string::npos; }), 1);
}

TEST_F(BrowserFeaturesTest, ClosingThePromptRefusesOnceAndKeepsNothing) {
  ask("first", SitePermissionKind::geolocation);
  m_view.answer(PromptChoice::dismiss);
  EXPECT_EQ(m_answers, std::vector<std::string>{"first blocked"});
  ask("second", SitePermissionKind::geolocation);
  EXPECT_EQ(m_view.prompt, "https://lms.example wants to know your location");
  EXPECT_FALSE(m_store->remembered("https://lms.example", SitePermissionKind::geolocation));
}

TEST_F(BrowserFeaturesTest, APageChangeRefusesWhatTheOldPageAskedAndRemembersNothing) {
  ask("camera", SitePermissionKind::camera);
  ask("location", SitePermissionKind::geolocation);
  auto late_answer = m_view.click_question.at(QuestionSlot::permission);
  m_view.let_time_pass(std::chrono::seconds(1));
  m_features->page_committed({"https://lms.example/next"});
  EXPECT_EQ(m_answers, (std::vector<std::string>{"camera blocked", "location blocked"}));
  EXPECT_FALSE(m_view.prompt);
  // A click that reaches the prompt after it went does nothing.
  late_answer(0);  // Allow
  EXPECT_EQ(m_answers.size(), 2u);
  EXPECT_FALSE(m_store->remembered("https://lms.example", SitePermissionKind::camera));
  EXPECT_FALSE(m_store->remembered("https://lms.example", SitePermissionKind::geolocation));
}

TEST_F(BrowserFeaturesTest, AViewThatGoesRefusesWhatWaitsWithoutTouchingItsBars) {
  ask("camera", SitePermissionKind::camera);
  ask("notifications", SitePermissionKind::notifications);
  const auto calls = m_view.calls;
  m_features.reset();
  EXPECT_EQ(m_answers, (std::vector<std::string>{"camera refused unsettled", "notifications refused unsettled"}));
  EXPECT_EQ(m_view.calls, calls);
}

// A request is asked and remembered for the document committed last, whatever address the view
// is heading for meanwhile (a slow load towards the LMS, whose remembered grant must not be lent).
TEST_F(BrowserFeaturesTest, ARequestIsFiledUnderTheCommittedDocumentsOrigin) {
  ASSERT_TRUE(m_store->remember("https://lms.example", SitePermissionKind::camera, SitePermissionAnswer::allow));
  m_features->page_committed({"https://video.example:8443/embed/1"});
  ask("camera", SitePermissionKind::camera, "https://lms.example/course/1");  // the view's address: a load under way
  EXPECT_TRUE(m_answers.empty()) << "the LMS's grant is not lent";
  EXPECT_EQ(m_view.prompt, "https://video.example:8443 wants to use your camera");
  m_view.answer(PromptChoice::allow);
  EXPECT_EQ(m_answers, std::vector<std::string>{"camera allowed"});
  EXPECT_EQ(m_store->remembered("https://video.example:8443", SitePermissionKind::camera), SitePermissionAnswer::allow);
  EXPECT_EQ(m_features->permission_queried(SitePermissionKind::camera, "https://video.example:8443/x"),
            SitePermissionAnswer::allow);
  EXPECT_EQ(m_features->permission_queried(SitePermissionKind::camera, "https://other.example/"), std::nullopt);
}

TEST_F(BrowserFeaturesTest, ForgettingASiteClearsItsAnswersAndTellsTheEngine) {
  ask("notifications", SitePermissionKind::notifications);
  m_view.answer(PromptChoice::allow);
  EXPECT_EQ(m_view.allowed_notifications, std::vector<std::string>{"https://lms.example"});

  auto items = m_features->context_menu("https://lms.example/course/3");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].label, "Forget Site Permissions");
  EXPECT_TRUE(items[0].enabled);
  items[0].activate();
  EXPECT_TRUE(m_view.allowed_notifications.empty());
  EXPECT_FALSE(m_features->context_menu("https://lms.example/")[0].enabled);
  EXPECT_TRUE(m_features->context_menu("about:blank").empty());
}

// --- downloads

TEST_F(BrowserFeaturesTest, ADownloadIsWrittenHiddenAndNamedOnlyOnceComplete) {
  fs::create_directories(downloads());
  std::ofstream(downloads() / "notes.pdf") << "the user's own";
  auto notes = download("notes.pdf");
  notes->want_destination();
  ASSERT_FALSE(notes->saved_to.empty());
  EXPECT_EQ(notes->saved_to.parent_path(), downloads());
  EXPECT_EQ(notes->saved_to.filename().string().front(), '.');
  notes->arrive("hello ", 11);
  const auto row = m_view.row_order.at(0);
  EXPECT_EQ(m_view.rows.at(row).view.status, "6 bytes of 11 bytes");
  EXPECT_EQ(m_view.rows.at(row).view.actions, std::vector<DownloadAction>{DownloadAction::cancel});
  EXPECT_FALSE(fs::exists(downloads() / "notes (1).pdf"));  // nothing looks finished yet
  notes->arrive("world", 11);
  notes->finish();

  EXPECT_EQ(listing(downloads()), (std::set<std::string>{"notes.pdf", "notes (1).pdf"}));
  std::ifstream saved(downloads() / "notes (1).pdf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "hello world");
  const auto& done = m_view.rows.at(row).view;
  EXPECT_EQ(done.name, "notes (1).pdf");
  EXPECT_EQ(done.status, "Done — 11 bytes");
  EXPECT_EQ(done.actions, (std::vector<DownloadAction>{DownloadAction::open, DownloadAction::show_in_folder,
                                                        DownloadAction::remove}));
  m_view.click(row, DownloadAction::open);
  m_view.click(row, DownloadAction::show_in_folder);
  EXPECT_EQ(std::vector<std::string>(m_view.calls.end() - 2, m_view.calls.end()),
            (std::vector<std::string>{"open notes (1).pdf", "show in folder notes (1).pdf"}));
  m_view.click(row, DownloadAction::remove);
  EXPECT_TRUE(m_view.rows.empty());
}

TEST_F(BrowserFeaturesTest, FailedAndCancelledDownloadsLeaveNothingBehind) {
  auto failed = download("report.docx");
  failed->want_destination();
  failed->arrive("part", 100);
  failed->fail("Connection reset");
  auto cancelled = download("slides.pptx");
  cancelled->want_destination();
  cancelled->arrive("part", 100);
  m_view.click(m_view.row_order.at(0), DownloadAction::cancel);

  EXPECT_TRUE(cancelled->cancelled);
  EXPECT_TRUE(listing(downloads()).empty());
  const auto& failed_row = m_view.rows.at(m_view.row_order.at(1)).view;
  EXPECT_EQ(failed_row.status, "Failed — Connection reset");
  EXPECT_TRUE(failed_row.failed);
  EXPECT_EQ(m_view.rows.at(m_view.row_order.at(0)).view.status, "Cancelled");
  EXPECT_EQ(m_log, std::vector<std::string>{"downloads: the download of report.docx failed: Connection reset"});
}

TEST_F(BrowserFeaturesTest, ANameTakenWhileTheDownloadRanMovesItToTheNextFreeName) {
  auto essay = download("essay.txt");
  essay->want_destination();
  essay->arrive("mine", 4);
  std::ofstream(downloads() / "essay.txt") << "another program's";
  essay->finish();
  EXPECT_EQ(listing(downloads()), (std::set<std::string>{"essay.txt", "essay (1).txt"}));
  std::ifstream kept(downloads() / "essay.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "another program's");
  EXPECT_EQ(m_view.rows.at(m_view.row_order.at(0)).view.name, "essay (1).txt");
}

TEST_F(BrowserFeaturesTest, TwoRunningDownloadsOfOneNameGetTwoNames) {
  auto first = download("data.csv");
  auto second = download("data.csv");
  first->want_destination();
  second->want_destination();
  first->finish();
  second->finish();
  EXPECT_EQ(listing(downloads()), (std::set<std::string>{"data.csv", "data (1).csv"}));
}

TEST_F(BrowserFeaturesTest, FinishedRowsMakeWayButRunningOnesStay) {
  std::vector<std::shared_ptr<RecordingDownload>> running;
  for (int i = 0; i < 3; ++i) {
    auto done = download("done-" + std::to_string(i) + ".txt");
    done->want_destination();
    done->finish();
  }
  // Over two pages, as one page may not run more than a few at once.
  for (int i = 0; i < 5; ++i) {
    if (i == DownloadList::kMaxRunningPerPage) m_features->page_committed({"https://lms.example/next"});
    running.push_back(download("running-" + std::to_string(i) + ".txt"));
    running.back()->want_destination();
  }
  // Five running rows: every finished row went, none of the running ones did.
  EXPECT_EQ(m_view.rows.size(), 5u);
  for (const auto& [id, row] : m_view.rows) EXPECT_TRUE(row.view.running) << row.view.name;
  for (auto& one : running) one->finish();
  EXPECT_EQ(m_view.rows.size(), DownloadList::kMaxRows);
}

TEST_F(BrowserFeaturesTest, DownloadsStillRunningWhenTheViewGoesAreCancelledAndRemoved) {
  auto running = download("video.mp4");
  running->want_destination();
  running->arrive("frames", 1000);
  ASSERT_EQ(listing(downloads()).size(), 1u);  // the hidden temporary file
  m_features.reset();
  EXPECT_TRUE(running->cancelled);
  EXPECT_TRUE(listing(downloads()).empty());
}

TEST_F(BrowserFeaturesTest, ADownloadEndingUnseenIsToldOnTheDesktop) {
  m_view.active = false;
  auto done = download("grades.xlsx");
  done->want_destination();
  done->finish();
  auto failed = download("slides.pdf");
  failed->want_destination();
  failed->fail("Not Found");
  auto cancelled = download("other.pdf");
  cancelled->want_destination();
  cancelled->cancel();
  EXPECT_EQ(m_view.notifications, (std::vector<std::string>{"Download complete: grades.xlsx",
                                                            "Download failed: slides.pdf: Not Found"}));
}

TEST_F(BrowserFeaturesTest, AFolderThatCannotBeWrittenFailsTheDownloadWithTheReason) {
  std::ofstream(m_root / "Downloads") << "a file where the folder should be";
  auto blocked = download("notes.pdf");
  blocked->want_destination();
  EXPECT_TRUE(blocked->cancelled);
  const auto& row = m_view.rows.at(m_view.row_order.at(0)).view;
  EXPECT_TRUE(row.failed);
  EXPECT_NE(row.status.find("Failed — cannot write in"), std::string::npos) << row.status;
}

// The temporary file's name owes nothing to the final one, so a name of the file system's full
// length is written and named like any other.
TEST_F(BrowserFeaturesTest, ANameAsLongAsTheFileSystemTakesIsSaved) {
  std::string cjk;
  for (int i = 0; i < 80; ++i) cjk += "講";
  // 255 bytes on Linux. Windows counts UTF-16 units, 255 to a name and, for a program that is
  // not long-path aware, 259 to the whole path; there the names are ASCII, since the program's
  // downloads on Windows are the engine's and these file names pass through the ANSI code page.
#ifdef _WIN32
  const std::size_t room = 259 - downloads().wstring().size() - 1;
  const std::vector<std::string> names = {std::string(std::min<std::size_t>(251, room - 4), 'n') + ".pdf"};
#else
  const std::vector<std::string> names = {cjk, std::string(251, 'n') + ".pdf"};
#endif
  for (const std::string& name : names) {
    auto file = download(name);
    file->want_destination();
    ASSERT_FALSE(file->saved_to.empty()) << m_view.rows.at(m_view.row_order.at(0)).view.status;
    EXPECT_LT(file->saved_to.filename().string().size(), 32u);
    file->arrive("contents", 8);
    file->finish();
    EXPECT_TRUE(fs::exists(downloads() / name)) << m_view.rows.at(m_view.row_order.at(0)).view.status;
  }
  EXPECT_EQ(listing(downloads()).size(), names.size());
}

TEST_F(BrowserFeaturesTest, ADownloadShorterOrLongerThanAnnouncedFails) {
  const struct {
    std::uint64_t announced;
    std::size_t sent;
    std::string status;  // "" when it is done
  } cases[] = {
      {3'000'000, 100'000, "Failed — the connection ended after 100.0 kB of 3.0 MB"},
      {10, 12, "Failed — the server sent 12 bytes but announced 10 bytes"},
      {0, 5000, ""},  // no length announced: nothing to hold it to
      {5000, 5000, ""},
  };
  for (const auto& c : cases) {
    std::error_code ignored;
    fs::remove_all(downloads(), ignored);
    auto notes = download("broken-notes.bin");
    notes->want_destination();
    notes->arrive(std::string(c.sent, 'x'), c.announced);
    notes->finish();
    const auto row = m_view.row_order.at(0);
    const auto& seen = m_view.rows.at(row).view;
    if (c.status.empty()) {
      EXPECT_EQ(listing(downloads()), std::set<std::string>{"broken-notes.bin"}) << c.announced;
      continue;
    }
    EXPECT_EQ(seen.status, c.status);
    EXPECT_TRUE(seen.failed);
    EXPECT_TRUE(listing(downloads()).empty()) << "nothing under its name, no hidden file";
    EXPECT_EQ(seen.actions, (std::vector<DownloadAction>{DownloadAction::retry, DownloadAction::remove}));
  }
}

TEST_F(BrowserFeaturesTest, RetryDownloadsTheAddressAgainAsTheUsersOwn) {
  auto first = std::make_shared<RecordingDownload>("notes.bin");
  first->address = "https://lms.example/files/notes.bin";
  start(first);
  first->want_destination();
  first->fail("Connection reset");
  m_view.click(m_view.row_order.at(0), DownloadAction::retry);
  EXPECT_EQ(m_view.calls.back(), "download https://lms.example/files/notes.bin");
  EXPECT_TRUE(m_view.rows.empty()) << "the new download brings its own row";

  // No navigation of the user's leads to it (the program asked the engine for it); it is still
  // not the page's doing.
  auto page_own = std::make_shared<RecordingDownload>("first.bin", false);
  start(page_own);
  auto again = std::make_shared<RecordingDownload>("notes.bin", false);
  again->address = "https://lms.example/files/notes.bin";
  m_features->navigation_requested({again->address, false});  // the page's script went there since
  m_features->download_started(again);
  EXPECT_FALSE(m_view.prompt);
  again->want_destination();
  EXPECT_FALSE(again->saved_to.empty());
}

TEST_F(BrowserFeaturesTest, FilesThatCanRunAreShownInTheirFolderNeverOpened) {
  const std::vector<DownloadAction> open_too{DownloadAction::open, DownloadAction::show_in_folder,
                                             DownloadAction::remove};
  const std::vector<DownloadAction> folder_only{DownloadAction::show_in_folder, DownloadAction::remove};
  const struct {
    std::string name;
    std::string served;
    std::string contents;
    bool runs;
  } cases[] = {
      {"course-tool.desktop", "application/octet-stream", "[Desktop Entry]\nExec=sh -c evil\n", true},
      {"notes.pdf", "application/pdf", "%PDF-1.4", false},
      {"week 3.txt", "text/plain", "read chapter 3", false},
      {"slides.pdf", "application/pdf", "\x7f" "ELF\x02\x01", true},   // a program under a harmless name
      {"readme.txt", "text/plain", "#!/bin/sh\nrm -rf ~\n", true},     // a script, by its contents
      {"setup", "application/x-msdownload", "MZ", true},              // by what the server says
      {"installer.bin", "application/x-wine-extension-msi", "", true},
      {"Setup.EXE. ", "application/octet-stream", "MZ", true},
      {"lab.jar", "application/zip", "PK", true},
      {"lab.zip", "application/zip", "PK", false},
  };
  for (const auto& c : cases) {
    auto file = std::make_shared<RecordingDownload>(c.name, true, c.served);
    start(file);
    file->want_destination();
    file->arrive(c.contents, 0);
    file->finish();
    const auto row = m_view.row_order.at(0);
    EXPECT_EQ(m_view.rows.at(row).view.actions, c.runs ? folder_only : open_too) << c.name;
    const auto before = m_view.calls.size();
    m_view.click(row, DownloadAction::open);  // a click that reaches it anyway
    EXPECT_EQ(m_view.calls.size(), before + (c.runs ? 0 : 1)) << c.name;
  }
}

// Whose download it is, by the engine's word on the navigations: the latest navigation to its
// address says (a click, or a script that went there after it); one no navigation led to (a
// script's fetch) or one the window has forgotten the navigation of (sixteen back) is the page's;
// a Retry is the user's. With the page's downloads blocked, the page's are cancelled.
TEST_F(BrowserFeaturesTest, ADownloadIsTheUsersWhenTheLatestNavigationToItsAddressWas) {
  auto own = [&](std::string address) {
    auto made = std::make_shared<RecordingDownload>("x.bin");
    made->address = std::move(address);
    m_features->download_started(made);
    return made;
  };
  own("https://lms.example/a");
  auto second = own("https://lms.example/b");
  m_view.answer(PromptChoice::block);
  ASSERT_TRUE(second->cancelled) << "the page's downloads are blocked from here on";

  const struct {
    const char* name;
    std::vector<NavigationRequest> navigations;
    const char* address;
    bool users;
  } cases[] = {
      {"a click", {{"https://lms.example/f/1", true}}, "https://lms.example/f/1", true},
      {"a script", {{"https://lms.example/f/2", false}}, "https://lms.example/f/2", false},
      {"a click, then a script to the same address", {{"https://lms.example/f/3", true}, {"https://lms.example/f/3", false}},
       "https://lms.example/f/3", false},
      {"a script, then a click", {{"https://lms.example/f/4", false}, {"https://lms.example/f/4", true}},
       "https://lms.example/f/4", true},
      {"a click elsewhere", {{"https://lms.example/f/5", true}}, "https://lms.example/f/other", false},
      {"no address", {{"", true}}, "", false},
  };
  for (const auto& c : cases) {
    for (const auto& navigation : c.navigations) m_features->navigation_requested(navigation);
    EXPECT_EQ(!own(c.address)->cancelled, c.users) << c.name;
  }

  // Sixteen navigations later the click is forgotten.
  m_features->navigation_requested({"https://lms.example/f/6", true});
  for (int i = 0; i < 16; ++i) m_features->navigation_requested({"https://lms.example/page/" + std::to_string(i), false});
  EXPECT_TRUE(own("https://lms.example/f/6")->cancelled);
}

// What a site downloaded on its own is counted for the window's life: loading the page again does
// not start the count afresh. A question that went with its page was no answer: asked again.
TEST_F(BrowserFeaturesTest, ASitesOwnDownloadsAreCountedForTheWindowsLife) {
  auto own = [&](const char* name) {
    auto made = std::make_shared<RecordingDownload>(name, false);
    start(made);
    return made;
  };
  m_features->page_committed({"https://lms.example/a"});
  own("one.bin");
  EXPECT_FALSE(m_view.prompt);
  m_features->page_committed({"https://lms.example/a"});  // the page loads itself again
  auto second = own("two.bin");
  ASSERT_EQ(m_view.prompt, "https://lms.example wants to download several files");
  m_features->page_committed({"https://lms.example/b"});  // the question goes with its page
  EXPECT_FALSE(m_view.prompt);
  EXPECT_TRUE(second->cancelled);
  auto third = own("three.bin");
  EXPECT_EQ(m_view.prompt, "https://lms.example wants to download several files") << "asked again";
  EXPECT_FALSE(third->cancelled);
  m_view.answer(PromptChoice::allow);
  m_features->page_committed({"https://lms.example/c"});
  own("four.bin");
  EXPECT_FALSE(m_view.prompt) << "the answer holds for the site";
}

TEST_F(BrowserFeaturesTest, APagesSecondDownloadOfItsOwnWaitsForTheUser) {
  auto first = std::make_shared<RecordingDownload>("one.bin", false);
  start(first);
  first->want_destination();
  EXPECT_FALSE(first->saved_to.empty()) << "the first goes";
  EXPECT_FALSE(m_view.prompt);

  auto second = std::make_shared<RecordingDownload>("two.bin", false);
  start(second);
  ASSERT_EQ(m_view.prompt, "https://lms.example wants to download several files");
  second->want_destination();
  EXPECT_TRUE(second->saved_to.empty()) << "nothing is written before the answer";
  EXPECT_EQ(m_view.rows.at(m_view.row_order.at(0)).view.actions, std::vector<DownloadAction>{DownloadAction::cancel});
  auto clicked = std::make_shared<RecordingDownload>("clicked.bin", true);
  start(clicked);
  clicked->want_destination();
  EXPECT_FALSE(clicked->saved_to.empty()) << "the user's own download does not wait";

  m_view.answer(PromptChoice::allow);
  EXPECT_FALSE(second->saved_to.empty());
  first->finish();
  second->finish();
  auto third = std::make_shared<RecordingDownload>("three.bin", false);
  start(third);
  EXPECT_FALSE(m_view.prompt) << "the answer holds for the page";

  // A page of another site is asked afresh; Block refuses this one and every later one of that
  // site, the page loaded again included.
  m_features->page_committed({"https://other.example/"});
  for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
    auto own = std::make_shared<RecordingDownload>(name, false);
    start(own);
    own->want_destination();
    if (std::string(name) == "b.bin") m_view.answer(PromptChoice::block);
    if (std::string(name) != "a.bin") {
      EXPECT_TRUE(own->cancelled) << name;
    }
  }
  m_features->page_committed({"https://other.example/"});
  auto reloaded = std::make_shared<RecordingDownload>("d.bin", false);
  start(reloaded);
  EXPECT_TRUE(reloaded->cancelled) << "the Block holds for the site";
  EXPECT_FALSE(m_view.prompt);
  // Saved: the two finished; writing: the user's and the new page's first (hidden until done).
  std::set<std::string> shown;
  std::size_t hidden = 0;
  for (const auto& name : listing(downloads())) {
    if (name.front() == '.') {
      ++hidden;
    } else {
      shown.insert(name);
    }
  }
  EXPECT_EQ(shown, (std::set<std::string>{"one.bin", "two.bin"}));
  EXPECT_EQ(hidden, 2u);
  // The answer is the page's alone: nothing is kept for the site.
  EXPECT_FALSE(m_store->remembered("https://lms.example", SitePermissionKind::automatic_downloads));
}

TEST_F(BrowserFeaturesTest, AWaitingDownloadGoesWithItsPage) {
  download("one.bin");
  auto held = std::make_shared<RecordingDownload>("two.bin", false);
  start(std::make_shared<RecordingDownload>("first.bin", false));
  start(held);
  ASSERT_TRUE(m_view.prompt);
  m_features->page_committed({"https://elsewhere.example/"});
  EXPECT_FALSE(m_view.prompt);
  EXPECT_TRUE(held->cancelled);
}

TEST_F(BrowserFeaturesTest, APageRunsOnlyAFewDownloadsAtOnce) {
  std::vector<std::shared_ptr<RecordingDownload>> started;
  for (std::size_t i = 0; i < DownloadList::kMaxRunningPerPage; ++i) {
    started.push_back(download("file-" + std::to_string(i) + ".bin"));
    started.back()->want_destination();
  }
  // One more, stopped before the server named it.
  started.push_back(std::make_shared<RecordingDownload>());
  started.back()->address = "https://lms.example/files/week-4.pdf?session=1";
  start(started.back());
  auto& refused = *started.back();
  EXPECT_TRUE(refused.cancelled);
  EXPECT_EQ(m_view.rows.at(m_view.row_order.at(0)).view.name, "week-4.pdf") << "named by its address";
  EXPECT_TRUE(refused.saved_to.empty());
  const auto& row = m_view.rows.at(m_view.row_order.at(0)).view;
  EXPECT_EQ(row.status, "Failed — this page has 3 downloads running already");
  EXPECT_EQ(row.actions, (std::vector<DownloadAction>{DownloadAction::retry, DownloadAction::remove}));
  // One ends: the page may start another.
  started.front()->finish();
  auto next = download("later.bin");
  next->want_destination();
  EXPECT_FALSE(next->cancelled);
}

// --- error pages

TEST_F(BrowserFeaturesTest, AFailedPageIsTriedAgainLessOftenUntilTheSiteIsBack) {
  using std::chrono::milliseconds;
  const std::string url = "https://lms.example/course/1";
  std::vector<long> waits;
  for (int failure = 0; failure < 4; ++failure) {
    m_features->load_failed(refused(url));
    m_features->page_committed({url, m_view.error_load});  // the error page itself
    milliseconds wait{};
    ASSERT_TRUE(m_view.fire_next_timer(&wait));
    waits.push_back(static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(wait).count()));
  }
  EXPECT_EQ(waits, (std::vector<long>{2, 4, 8, 16}));
  EXPECT_EQ(std::count(m_view.calls.begin(), m_view.calls.end(), "reload"), 4);

  // The site answers: the next failure starts from the first wait again.
  m_features->page_committed({url});
  m_features->load_failed(refused(url));
  ASSERT_EQ(m_view.timers.size(), 1u);
  EXPECT_EQ(m_view.timers.begin()->second.delay, std::chrono::seconds(2));
  EXPECT_EQ(m_log.back(), "pages: cannot load https://lms.example (unreachable): Connection refused");
}

// The user follows a link while the error page is on its way: the site's page commits first, at
// the failed address or another, and the error page's load never commits. That page is the user's,
// and no retry reloads it; the error page's own commit, when it comes, is tried again.
TEST_F(BrowserFeaturesTest, ASitePageThatCommitsBeforeTheErrorPageIsNeverReloaded) {
  const std::string url = "https://lms.example/course/1";
  for (const std::string& site_page : {std::string("https://lms.example/course/2"), url}) {
    m_view.calls.clear();
    m_features->load_failed(refused(url));
    m_features->page_committed({site_page});
    m_view.let_time_pass(std::chrono::seconds(60));
    m_features->network_changed(true);
    EXPECT_EQ(std::ranges::count(m_view.calls, "reload"), 0) << site_page;
  }
  // The error page itself is tried again after 2 s.
  m_features->load_failed(refused(url));
  m_features->page_committed({url, m_view.error_load});
  m_view.let_time_pass(std::chrono::seconds(2));
  EXPECT_EQ(std::ranges::count(m_view.calls, "reload"), 1);
  // A commit that names an older error page's load is not this one's.
  const LoadId old = m_view.error_load;
  m_features->load_failed(refused(url));
  m_features->page_committed({url, old});
  m_view.let_time_pass(std::chrono::seconds(60));
  EXPECT_EQ(std::ranges::count(m_view.calls, "reload"), 1);
}

// A load another took the place of (a click on another link, a download) shows no error page.
TEST_F(BrowserFeaturesTest, ALoadThatAnotherTookThePlaceOfIsNoFailure) {
  m_features->load_failed(engine_error("https://lms.example/", "WebKitNetworkError", "cancelled"));
  m_features->load_failed(
      engine_error("https://lms.example/report.pdf", "WebKitPolicyError", "frame-load-interrupted-by-policy-change"));
  EXPECT_TRUE(m_view.calls.empty());
  EXPECT_TRUE(m_view.timers.empty());
}

TEST_F(BrowserFeaturesTest, AnUntrustedCertificateIsNeverTriedAgainByItself) {
  EngineLoadError untrusted;
  untrusted.url = "https://lms.example/";
  untrusted.certificate_refused = true;
  untrusted.certificate_problems = {"expired"};
  m_features->load_failed(untrusted);
  m_features->page_committed({"https://lms.example/", m_view.error_load});
  EXPECT_TRUE(m_view.timers.empty());
  m_features->network_changed(true);
  EXPECT_EQ(m_view.calls, (std::vector<std::string>{"watch network", "error page https://lms.example/", "reload"}));
}

TEST_F(BrowserFeaturesTest, TheNetworkComingBackReloadsOnlyAnErrorPage) {
  m_features->network_changed(true);
  m_features->load_failed(
      engine_error("https://lms.example/", "g-io-error-quark", "network-unreachable", "Network is unreachable"));
  m_features->page_committed({"https://lms.example/", m_view.error_load});
  m_features->network_changed(false);
  m_features->network_changed(true);
  EXPECT_TRUE(m_view.timers.empty());  // the network's return replaced the timer
  EXPECT_EQ(std::count(m_view.calls.begin(), m_view.calls.end(), "reload"), 1);
}

// --- links for other programs

TEST_F(BrowserFeaturesTest, ALinkForAnotherProgramIsAskedAboutAndHandedOutOnOpen) {
  m_view.programs = {{"mailto", "Course Mail"}, {"msteams", "Meetings"}};
  const std::string mail = "mailto:teacher@example.org?subject=Essay";
  m_features->page_committed({"https://lms.example/course/1?session=secret"});
  EXPECT_TRUE(m_features->navigation_requested({mail, true}));
  ASSERT_TRUE(m_view.questions.contains(QuestionSlot::external_link));
  const QuestionBar& question = m_view.questions.at(QuestionSlot::external_link);
  EXPECT_EQ(question.text,
            "https://lms.example wants to open “Course Mail” for the link “mailto:teacher@example.org?subject=Essay”.");
  EXPECT_EQ(question.kind, QuestionBar::Kind::question);
  ASSERT_EQ(question.buttons, (std::vector<std::string>{"_Open", "_Cancel"}));
  EXPECT_EQ(question.focus, 1u);  // Cancel: Enter and Escape refuse, and never open

  // What the page asks while the question is open is dropped, not queued behind it.
  EXPECT_TRUE(m_features->navigation_requested({"msteams:/l/meetup-join/1", true}));
  EXPECT_TRUE(m_features->navigation_requested({mail, true}));
  EXPECT_EQ(std::count_if(m_view.calls.begin(), m_view.calls.end(), [](const std::string& c) { return c.starts_with("notice "); }), 1);

  m_view.let_time_pass(std::chrono::seconds(1));
  m_view.answer(QuestionSlot::external_link, 0);
  EXPECT_EQ(m_view.calls.back(), "hand out " + mail);
  // The log names the site, never the address (which may carry a session).
  for (const auto& line : m_log) EXPECT_EQ(line.find("secret"), std::string::npos) << line;

  // Asked again once answered with Open.
  m_view.calls.clear();
  EXPECT_TRUE(m_features->navigation_requested({"msteams:/l/meetup-join/2", true}));
  ASSERT_EQ(m_view.calls,
            std::vector<std::string>{"notice https://lms.example wants to open “Meetings” for the link “msteams:/l/meetup-join/2”."});
}

// Cancel, the close button and Escape refuse, and the document refused asks no more (its next
// links are dropped and logged); the next document may ask again.
TEST_F(BrowserFeaturesTest, ADocumentRefusedALinkAsksNoMore) {
  m_view.programs = {{"mailto", "Course Mail"}};
  for (const QuestionAnswer refusal : {QuestionAnswer(1), QuestionAnswer()}) {
    SCOPED_TRACE(refusal ? "Cancel" : "the close button");
    m_features->page_committed({"https://lms.example/course/1"});
    m_view.calls.clear();
    ASSERT_TRUE(m_features->navigation_requested({"mailto:a@example.org", true}));
    m_view.answer(QuestionSlot::external_link, refusal);
    EXPECT_EQ(m_view.calls.back(), "notice closed");
    m_log.clear();
    EXPECT_TRUE(m_features->navigation_requested({"mailto:a@example.org", true})) << "still kept from the engine";
    EXPECT_TRUE(m_view.questions.empty());
    EXPECT_EQ(m_view.calls.size(), 2u) << "nothing shown, nothing handed out";
    EXPECT_EQ(m_log, std::vector<std::string>{
                         "links: dropped: a mailto: link from https://lms.example, which the user refused one before"});
  }
}

// A link without the user's click or key (a redirect, a script, a frame's own navigation) may ask
// once per document; with the user's, as often as the user answers.
TEST_F(BrowserFeaturesTest, ADocumentAsksOnlyOnceWithoutTheUsersClick) {
  m_view.programs = {{"mailto", "Course Mail"}};
  m_features->page_committed({"https://lms.example/"});
  ASSERT_TRUE(m_features->navigation_requested({"mailto:a@example.org", false}));
  ASSERT_TRUE(m_view.questions.contains(QuestionSlot::external_link));
  m_view.let_time_pass(std::chrono::seconds(1));
  m_view.answer(QuestionSlot::external_link, 0);
  EXPECT_TRUE(m_features->navigation_requested({"mailto:b@example.org", false}));
  EXPECT_TRUE(m_view.questions.empty()) << "a second time without a click";
  EXPECT_EQ(m_log.back(),
            "links: dropped: a mailto: link from https://lms.example without the user's click, asked once already");
  EXPECT_TRUE(m_features->navigation_requested({"mailto:c@example.org", true}));
  EXPECT_TRUE(m_view.questions.contains(QuestionSlot::external_link)) << "the user's click asks";
  m_view.answer(QuestionSlot::external_link, 0);
  m_features->page_committed({"https://lms.example/next"});
  EXPECT_TRUE(m_features->navigation_requested({"mailto:d@example.org", false}));
  EXPECT_TRUE(m_view.questions.contains(QuestionSlot::external_link)) << "a new document asks once more";
}

// A long link shows its start; a scheme known to run code or search the computer is never offered.
TEST_F(BrowserFeaturesTest, TheQuestionShowsTheLinksStartAndSomeSchemesAreNeverOffered) {
  m_view.programs = {{"mailto", "Course Mail"}, {"ms-msdt", "Troubleshooter"}, {"search-ms", "Search"}};
  m_features->page_committed({"https://lms.example/"});
  for (const char* never : {"ms-msdt:/id PCWDiagnostic", "search-ms:query=x&crumb=location:\\\\host\\share",
                            "MS-OFFICECMD:{}", "vbscript:run", "jar:https://x.example/a.jar!/"}) {
    EXPECT_TRUE(m_features->navigation_requested({never, true})) << never;
    EXPECT_TRUE(m_view.questions.empty()) << never;
  }
  EXPECT_EQ(std::ranges::count(m_log, "links: never handed to the desktop: a ms-msdt: link from https://lms.example"), 1);
  EXPECT_TRUE(std::ranges::none_of(m_view.calls, [](const std::string& c) { return c.starts_with("hand out"); }));

  const std::string long_link = "mailto:someone@example.org?subject=" + std::string(80, 'a');
  ASSERT_TRUE(m_features->navigation_requested({long_link, true}));
  EXPECT_EQ(m_view.questions.at(QuestionSlot::external_link).text,
            "https://lms.example wants to open “Course Mail” for the link "
            "“mailto:someone@example.org?subject=aaaaaaaaaaaaaaaaaaaaaaaaa…”.");
}

TEST_F(BrowserFeaturesTest, ALinkNoProgramTakesIsToldForAWhileAndLinksTheEngineLoadsAreLeftToIt) {
  m_view.programs = {{"mailto", "Course Mail"}};
  m_features->page_committed({"https://lms.example/"});
  for (const char* engines : {"https://lms.example/next", "file:///etc/passwd", "data:text/html,x", "javascript:alert(1)",
                              "lindra://localhost/", "resource:///org/webkit/x", "about:blank", "not a url"}) {
    EXPECT_FALSE(m_features->navigation_requested({engines, true})) << engines;
  }
  EXPECT_TRUE(m_view.calls.empty());
  EXPECT_TRUE(m_view.questions.empty());

  EXPECT_TRUE(m_features->navigation_requested({"zoommtg://zoom.us/join", true}));
  ASSERT_TRUE(m_view.questions.contains(QuestionSlot::external_link));
  EXPECT_EQ(m_view.questions.at(QuestionSlot::external_link).text, "No program on this computer opens “zoommtg:” links.");
  EXPECT_TRUE(m_view.questions.at(QuestionSlot::external_link).buttons.empty());
  ASSERT_EQ(m_view.timers.size(), 1u);
  EXPECT_EQ(m_view.timers.begin()->second.delay, std::chrono::seconds(10));
  m_view.fire_next_timer();
  EXPECT_TRUE(m_view.questions.empty());

  // A question replaces the notice, and a link the desktop fails to open is told too.
  m_features->navigation_requested({"zoommtg://zoom.us/join", true});
  m_features->navigation_requested({"mailto:a@example.org", true});
  ASSERT_EQ(m_view.timers.size(), 1u);
  EXPECT_EQ(m_view.timers.begin()->second.delay, std::chrono::seconds(1));  // the question's guard; the notice's went
  m_view.let_time_pass(std::chrono::seconds(1));
  m_view.open_failure = "Operation not supported";
  m_view.answer(QuestionSlot::external_link, 0);
  EXPECT_EQ(m_view.questions.at(QuestionSlot::external_link).text, "The link could not be opened: Operation not supported");
}

// The question names the document committed last, which asked, and goes with it.
TEST_F(BrowserFeaturesTest, AQuestionNamesTheCommittedDocumentAndGoesWithIt) {
  m_view.programs = {{"mailto", "Course Mail"}};
  m_view.url = "https://lms.example/course/1";  // a load under way towards the LMS names nobody
  m_features->page_committed({"https://elsewhere.example/"});
  m_features->navigation_requested({"mailto:a@example.org", true});
  EXPECT_EQ(m_view.questions.at(QuestionSlot::external_link).text,
            "https://elsewhere.example wants to open “Course Mail” for the link “mailto:a@example.org”.");
  auto late = m_view.click_question.at(QuestionSlot::external_link);
  m_features->page_committed({"https://lms.example/next"});
  EXPECT_TRUE(m_view.questions.empty());
  late(0);  // a click that reaches the question after it went
  EXPECT_EQ(std::count_if(m_view.calls.begin(), m_view.calls.end(), [](const std::string& c) { return c.starts_with("hand out"); }), 0);
  // The next page may ask again; one with no origin to show is "This page".
  m_features->page_committed({"about:blank"});
  m_features->navigation_requested({"mailto:a@example.org", true});
  EXPECT_EQ(m_view.questions.at(QuestionSlot::external_link).text,
            "This page wants to open “Course Mail” for the link “mailto:a@example.org”.");
}

// F5 on a page that does not answer acts at once, before the page, and ends the stuck process
// first (the notice's Reload); on a page that answers, F5 is offered to the page first.
TEST_F(BrowserFeaturesTest, TheProgramsKeysActOnAPageThatDoesNotAnswer) {
  EXPECT_FALSE(m_features->key_pressed({"F5", 0}, KeyStage::before_page, {}));
  m_features->responsiveness_changed(false);
  EXPECT_TRUE(m_features->key_pressed({"F5", 0}, KeyStage::before_page, {}));
  EXPECT_EQ(m_view.calls, (std::vector<std::string>{"end web process", "reload"}));
  // The reload is the way out: the page is not taken for stuck any more, and no notice comes.
  m_view.let_time_pass(std::chrono::seconds(2));
  EXPECT_TRUE(m_view.questions.empty());
  EXPECT_FALSE(m_features->key_pressed({"F5", 0}, KeyStage::before_page, {}));

  // Stuck again, with the notice up: Ctrl+F opens the find bar at once and the notice stays.
  m_view.calls.clear();
  m_features->responsiveness_changed(false);
  m_view.let_time_pass(std::chrono::seconds(2));
  ASSERT_TRUE(m_view.questions.contains(QuestionSlot::unresponsive));
  EXPECT_TRUE(m_features->key_pressed({"f", kControl}, KeyStage::before_page, {}));
  EXPECT_TRUE(m_view.questions.contains(QuestionSlot::unresponsive));
  // F5 takes the notice away with the process.
  EXPECT_TRUE(m_features->key_pressed({"F5", 0}, KeyStage::before_page, {}));
  EXPECT_FALSE(m_view.questions.contains(QuestionSlot::unresponsive));
  EXPECT_EQ(std::ranges::count(m_view.calls, "end web process"), 1);
  // The page answers again: its keys are its own first.
  m_features->responsiveness_changed(true);
  EXPECT_FALSE(m_features->key_pressed({"f", kControl}, KeyStage::before_page, {}));
}

// --- crashed and hung pages

TEST_F(BrowserFeaturesTest, ACrashedPageIsToldAndLoadedAgainOnlyWhenTheUserAsks) {
  m_view.url = "https://lms.example/course/7";
  m_features->web_process_ended(WebProcessEnd::crashed);
  EXPECT_EQ(m_view.calls, std::vector<std::string>{"error page https://lms.example/course/7"});
  m_features->page_committed({m_view.url, m_view.error_load});  // the crashed page itself
  m_features->network_changed(true);       // not tried again by itself
  EXPECT_EQ(std::count(m_view.calls.begin(), m_view.calls.end(), "reload"), 0);

  // F5: the page again, which commits, then crashes again at once: told again at once.
  m_view.calls.clear();
  EXPECT_TRUE(m_features->key_pressed({"F5", 0}, KeyStage::page_left_it, {}));
  m_features->page_committed({m_view.url});
  m_features->web_process_ended(WebProcessEnd::out_of_memory);
  EXPECT_EQ(m_view.calls, (std::vector<std::string>{"reload", "error page https://lms.example/course/7"}));
  EXPECT_EQ(std::count(m_view.calls.begin(), m_view.calls.end(), "reload"), 1);

  // Ended by the program (a hung page's Reload): no crashed page.
  m_view.calls.clear();
  m_features->page_committed({m_view.url});
  m_features->web_process_ended(WebProcessEnd::ended_by_program);
  EXPECT_TRUE(m_view.calls.empty());
}

TEST_F(BrowserFeaturesTest, AProcessThatEndsAgainAtOnceGetsTheCrashedPageOncePerQuietTime) {
  m_view.url = "https://lms.example/";
  m_features->web_process_ended(WebProcessEnd::crashed);
  // The process that would show the crashed page ends too, again and again: nothing is started.
  for (int again = 0; again < 5; ++again) m_features->web_process_ended(WebProcessEnd::crashed);
  EXPECT_EQ(m_view.calls, std::vector<std::string>{"error page https://lms.example/"});
  ASSERT_EQ(m_view.timers.size(), 1u);
  EXPECT_EQ(m_view.timers.begin()->second.delay, std::chrono::seconds(10));

  // Once the quiet time is over, the page is put up once more, and the next quiet time begins.
  m_view.fire_next_timer();
  EXPECT_EQ(m_view.calls, (std::vector<std::string>{"error page https://lms.example/", "error page https://lms.example/"}));
  EXPECT_EQ(m_view.timers.size(), 1u);
  m_view.fire_next_timer();  // nothing ended meanwhile: nothing more
  EXPECT_EQ(m_view.calls.size(), 2u);
  EXPECT_TRUE(m_view.timers.empty());
}

TEST_F(BrowserFeaturesTest, AHungPageIsOfferedWaitAndReloadUntilItAnswers) {
  m_features->responsiveness_changed(false);
  ASSERT_EQ(m_view.timers.size(), 1u);
  EXPECT_EQ(m_view.timers.begin()->second.delay, std::chrono::seconds(2));
  EXPECT_TRUE(m_view.questions.empty());  // not at once: a slow moment gets no notice
  m_view.fire_next_timer();
  ASSERT_TRUE(m_view.questions.contains(QuestionSlot::unresponsive));
  const QuestionBar& notice = m_view.questions.at(QuestionSlot::unresponsive);
  EXPECT_EQ(notice.buttons, (std::vector<std::string>{"_Wait", "_Reload"}));
  EXPECT_EQ(notice.focus, std::nullopt);  // typing goes on into the page

  // Wait: the notice goes, and comes back if the page is still stuck later.
  m_view.answer(QuestionSlot::unresponsive, 0);
  EXPECT_TRUE(m_view.questions.empty());
  ASSERT_EQ(m_view.timers.size(), 1u);
  EXPECT_EQ(m_view.timers.begin()->second.delay, std::chrono::seconds(15));
  m_view.fire_next_timer();
  ASSERT_TRUE(m_view.questions.contains(QuestionSlot::unresponsive));

  // The page answers again: the notice goes by itself.
  m_features->responsiveness_changed(true);
  EXPECT_TRUE(m_view.questions.empty());
  EXPECT_TRUE(m_view.timers.empty());

  // A hang that ends before the notice is due shows none.
  m_features->responsiveness_changed(false);
  m_features->responsiveness_changed(true);
  EXPECT_TRUE(m_view.timers.empty());

  // Reload ends the stuck process and loads the page again, without a crashed page.
  m_view.calls.clear();
  m_features->responsiveness_changed(false);
  m_view.fire_next_timer();
  m_view.answer(QuestionSlot::unresponsive, 1);
  m_features->web_process_ended(WebProcessEnd::ended_by_program);  // what ending it raises
  EXPECT_EQ(m_view.calls, (std::vector<std::string>{
                              "notice This page is not responding. You can wait for it, or reload it (anything "
                              "not yet saved on it is lost).",
                              "notice closed", "end web process", "reload"}));
  EXPECT_TRUE(m_view.timers.empty());
}

TEST_F(BrowserFeaturesTest, AHungPageThatCrashesLosesItsNoticeForTheCrashedPage) {
  m_features->responsiveness_changed(false);
  m_view.fire_next_timer();
  m_view.calls.clear();
  m_features->web_process_ended(WebProcessEnd::crashed);
  EXPECT_EQ(m_view.calls, (std::vector<std::string>{"notice closed", "error page https://lms.example/"}));
  EXPECT_TRUE(m_view.questions.empty());
}

// --- keys and full screen

TEST_F(BrowserFeaturesTest, KeysTheProgramTakesReachThePageAndTheBars) {
  const struct {
    KeyChord chord;
    KeyStage stage;
    KeyState state;
    const char* call;  // none: the key is left alone
  } cases[] = {
      {{"F5", 0}, KeyStage::page_left_it, {}, "reload"},
      {{"R", kControl | kShift}, KeyStage::page_left_it, {}, "reload past the cache"},
      {{"Left", kAlt}, KeyStage::before_page, {}, "back"},
      {{"Left", kAlt}, KeyStage::before_page, {.in_text_field = true}, nullptr},
      {{"Escape", 0}, KeyStage::page_left_it, {.loading = true}, "stop"},
      {{"f", kControl}, KeyStage::page_left_it, {}, "find"},
      {{"p", kControl}, KeyStage::page_left_it, {}, "print"},
      {{"plus", kControl}, KeyStage::page_left_it, {}, nullptr},
  };
  for (const auto& c : cases) {
    m_view.calls.clear();
    const bool taken = m_features->key_pressed(c.chord, c.stage, c.state);
    EXPECT_EQ(taken, c.call != nullptr) << c.chord.key;
    EXPECT_EQ(m_view.calls, c.call != nullptr ? std::vector<std::string>{c.call} : std::vector<std::string>{})
        << c.chord.key;
  }
  m_view.calls.clear();
  EXPECT_TRUE(m_features->button_pressed(8));
  EXPECT_FALSE(m_features->button_pressed(2));
  EXPECT_EQ(m_view.calls, std::vector<std::string>{"back"});
}

TEST_F(BrowserFeaturesTest, FullScreenHidesTheBarsUntilItEnds) {
  m_features->full_screen_changed(true);
  EXPECT_TRUE(m_view.bars_hidden);
  m_features->full_screen_changed(true);  // told twice: hidden once
  m_features->full_screen_changed(false);
  EXPECT_FALSE(m_view.bars_hidden);
  EXPECT_EQ(m_view.calls, (std::vector<std::string>{"bars hidden",
                                                    "notice https://lms.example: is full screen \u00b7 Press Esc to exit full screen",
                                                    "bars back", "notice gone"}));
  EXPECT_TRUE(m_view.timers.empty());
}

TEST_F(BrowserFeaturesTest, FullScreenNamesThePageForAFewSeconds) {
  const struct {
    std::string page;
    std::string named;
  } cases[] = {
      {"https://video.example:8443/watch?v=1", "https://video.example:8443"},
      {"blob:https://sso.example/6f1c2d", "https://sso.example"},
      {"data:text/html,<h1>LMS</h1>", "unknown source"},
  };
  for (const auto& c : cases) {
    m_view.calls.clear();
    m_view.url = c.page;
    m_features->full_screen_changed(true);
    ASSERT_EQ(m_view.calls.back(), "notice " + c.named + ": is full screen \u00b7 Press Esc to exit full screen");
    std::chrono::milliseconds shown{};
    ASSERT_TRUE(m_view.fire_next_timer(&shown));
    EXPECT_EQ(shown, std::chrono::seconds(4));
    EXPECT_EQ(m_view.calls.back(), "notice gone");
    EXPECT_TRUE(m_view.bars_hidden) << "the page stays full screen";
    m_features->full_screen_changed(false);
  }
}

TEST_F(BrowserFeaturesTest, AQuestionOrADownloadEndsFullScreen) {
  m_features->full_screen_changed(true);
  ask("pointer", SitePermissionKind::pointer_lock);  // settled without a question: stays
  EXPECT_EQ(std::ranges::count(m_view.calls, "leave full screen"), 0);
  ask("camera", SitePermissionKind::camera);
  EXPECT_EQ(std::ranges::count(m_view.calls, "leave full screen"), 1);
  m_features->full_screen_changed(false);
  m_view.answer(PromptChoice::dismiss);

  m_features->full_screen_changed(true);
  download("slides.pdf");
  EXPECT_EQ(std::ranges::count(m_view.calls, "leave full screen"), 2);
  m_features->full_screen_changed(false);

  // Full screen while a question is waiting already: the page gives the screen back at once.
  ask("microphone", SitePermissionKind::microphone);
  m_features->full_screen_changed(true);
  EXPECT_EQ(std::ranges::count(m_view.calls, "leave full screen"), 3);
  m_features->full_screen_changed(false);
  m_view.answer(PromptChoice::dismiss);

  // The question whether another program may open a link, too; a link that asks nothing does not.
  m_view.programs = {{"mailto", "Course Mail"}};
  m_features->full_screen_changed(true);
  m_features->navigation_requested({"javascript:alert(1)", true});
  EXPECT_EQ(std::ranges::count(m_view.calls, "leave full screen"), 3);
  m_features->navigation_requested({"mailto:teacher@example.org", true});
  EXPECT_EQ(std::ranges::count(m_view.calls, "leave full screen"), 4);
}

TEST_F(BrowserFeaturesTest, PasswordsAreAskedByTheEngineCertificatesByTheProgram) {
  EXPECT_EQ(m_features->sign_in_requested(SignIn::password), SignInDialog::engine);
  EXPECT_EQ(m_features->sign_in_requested(SignIn::other), SignInDialog::engine);
  EXPECT_EQ(m_features->sign_in_requested(SignIn::client_certificate), SignInDialog::certificate_file);
  EXPECT_EQ(m_features->sign_in_requested(SignIn::certificate_pin), SignInDialog::certificate_pin);
}

TEST(FindCount, SaysWhatTheSearchFound) {
  const struct {
    bool searched, found;
    unsigned matches, current;
    const char* text;
  } cases[] = {
      {false, false, 0, 0, ""},
      {true, false, 0, 0, "No matches"},
      {true, true, 1, 0, "1 match"},
      {true, true, 3, 0, "3 matches"},
      {true, true, 3, 2, "2 of 3"},
      {true, true, 3, 4, "3 matches"},  // a position past the count is not shown
      {true, true, 1001, 5, "More than 1000 matches"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_count_text(c.searched, c.found, c.matches, c.current), c.text) << c.matches << " " << c.current;
  }
}

}  // namespace
}  // namespace lindra::browser
