// The questions above the page, owned once: one per slot, answered at most once, and the guard
// (no answer that allows, launches or decides for 1 s after a question appears and after the
// window comes back to the front; the close button, Escape and Cancel always refuse). Driven
// through the browser features, as the engine and the user would, against recorded bars whose
// timers fire in the order they are due.
#include "browser/browser_features.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "recording_browser_view.hpp"

namespace lindra::browser {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing::RecordingBrowserView;

class Responder final : public PermissionResponder {
 public:
  explicit Responder(std::vector<std::string>& answers) : m(answers) {}
  void settle(SitePermissionAnswer answer) override {
    m.push_back(answer == SitePermissionAnswer::allow ? "allowed" : "blocked");
  }

 private:
  std::vector<std::string>& m;
};

// Each question the features ask, raised as the engine raises it, with what its answer does.
struct Asked {
  const char* name;
  QuestionSlot slot;
  std::size_t allowing;                // the button that allows, launches or decides
  std::optional<std::size_t> refusing;  // a button that only refuses, if it has one
  const char* allowed;                 // what the allowing answer leaves in the calls or answers
};

const Asked kAsked[] = {
    {"a permission", QuestionSlot::permission, 0, std::nullopt, "allowed"},
    {"a page's second download", QuestionSlot::permission, 0, std::nullopt, "download allowed"},
    {"a link for another program", QuestionSlot::external_link, 0, 1, "hand out mailto:teacher@example.org"},
    {"a page that does not answer", QuestionSlot::unresponsive, 1, std::nullopt, "end web process"},
};

void PrintTo(const Asked& asked, std::ostream* out) { *out << asked.name; }

class QuestionsTest : public ::testing::TestWithParam<Asked> {
 protected:
  void SetUp() override {
    std::random_device random;
    m_root = fs::temp_directory_path() / ("lindra-questions-test-" + std::to_string(random()));
    fs::create_directories(m_root / "profile");
    m_store.emplace(m_root / "profile");
    m_files.emplace([this] { return m_root / "Downloads"; });
    m_view.programs = {{"mailto", "Course Mail"}};
    m_features.emplace(m_view, *m_store, *m_files,
                       BrowserLogs{ignore(), ignore(), ignore(), ignore(),
                                   [this](std::string_view line) { m_said.emplace_back(line); }});
  }
  void TearDown() override {
    m_features.reset();
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }
  static LogSink ignore() {
    return [](std::string_view) {};
  }

  void raise(const Asked& asked) {
    if (asked.slot == QuestionSlot::permission && std::string_view(asked.name) == "a permission") {
      m_features->permission_requested({SitePermissionKind::camera, "https://lms.example/course", {}},
                                       std::make_unique<Responder>(m_answers));
    } else if (asked.slot == QuestionSlot::permission) {
      // The page's first download of its own goes; its second asks.
      for (int i = 0; i < 2; ++i) {
        auto download = std::make_shared<testing::RecordingDownload>("notes.txt", false);
        m_downloads.push_back(download);
        m_features->navigation_requested({download->address, false});  // a script of the page's
        m_features->download_started(download);
        download->want_destination();
      }
    } else if (asked.slot == QuestionSlot::external_link) {
      m_features->navigation_requested({"mailto:teacher@example.org", true});
    } else {
      m_features->responsiveness_changed(false);
      m_view.let_time_pass(milliseconds(2000));  // the notice is due after 2 s
    }
    ASSERT_TRUE(m_view.questions.contains(asked.slot)) << asked.name;
  }
  // Whether the allowing answer was given: what it does, as the view, the engine or the log see it.
  bool allowed(const Asked& asked) const {
    const std::string_view what = asked.allowed;
    if (what == "allowed") return std::ranges::count(m_answers, "allowed") == 1;
    if (what == "download allowed") return m_downloads.size() == 2 && !m_downloads[1]->saved_to.empty();
    return std::ranges::count(m_view.calls, std::string(what)) == 1;
  }

  RecordingBrowserView m_view;
  fs::path m_root;
  std::optional<SitePermissionStore> m_store;
  std::optional<DownloadFiles> m_files;
  std::optional<BrowserFeatures> m_features;
  std::vector<std::string> m_answers;
  std::vector<std::shared_ptr<testing::RecordingDownload>> m_downloads;
  std::vector<std::string> m_said;
};

TEST_P(QuestionsTest, NoAnswerThatAllowsBeforeASecondHasPassed) {
  const Asked& asked = GetParam();
  raise(asked);
  // Drawn held, and a click that reaches it anyway is not an answer.
  EXPECT_FALSE(m_view.sensitive.at(asked.slot).at(asked.allowing));
  m_view.click(asked.slot, asked.allowing);
  m_view.let_time_pass(milliseconds(999));
  m_view.click(asked.slot, asked.allowing);
  EXPECT_FALSE(allowed(asked));
  ASSERT_TRUE(m_view.questions.contains(asked.slot)) << "still asked";
  EXPECT_FALSE(m_view.sensitive.at(asked.slot).at(asked.allowing));

  m_view.let_time_pass(milliseconds(1));
  EXPECT_TRUE(m_view.sensitive.at(asked.slot).at(asked.allowing));
  m_view.click(asked.slot, asked.allowing);
  EXPECT_TRUE(allowed(asked));
  EXPECT_FALSE(m_view.questions.contains(asked.slot));
}

TEST_P(QuestionsTest, TheWindowComingBackHoldsTheAnswersForAnotherSecond) {
  const Asked& asked = GetParam();
  raise(asked);
  m_view.let_time_pass(milliseconds(600));
  m_features->window_activated();  // 0.4 s before the first hold would end: held 1 s from here
  m_view.let_time_pass(milliseconds(900));
  m_view.click(asked.slot, asked.allowing);
  EXPECT_FALSE(allowed(asked));

  m_view.let_time_pass(milliseconds(100));
  m_features->window_activated();  // once the buttons took answers, too
  EXPECT_FALSE(m_view.sensitive.at(asked.slot).at(asked.allowing));
  m_view.let_time_pass(milliseconds(999));
  m_view.click(asked.slot, asked.allowing);
  EXPECT_FALSE(allowed(asked));
  m_view.let_time_pass(milliseconds(1));
  m_view.click(asked.slot, asked.allowing);
  EXPECT_TRUE(allowed(asked));
}

TEST_P(QuestionsTest, TheCloseButtonEscapeAndCancelRefuseAtOnceAndOnlyOnce) {
  const Asked& asked = GetParam();
  std::vector<QuestionAnswer> refusals = {std::nullopt};
  if (asked.refusing) refusals.push_back(*asked.refusing);
  for (const QuestionAnswer refusal : refusals) {
    m_view.calls.clear();
    // A document refused a link asks no more: each refusal here is a new document's.
    if (asked.slot == QuestionSlot::external_link) m_features->page_committed({"https://lms.example/course"});
    raise(asked);
    if (asked.refusing) {
      EXPECT_TRUE(m_view.sensitive.at(asked.slot).at(*asked.refusing));
    }
    auto clicked = m_view.click_question.at(asked.slot);
    clicked(refusal);
    EXPECT_FALSE(m_view.questions.contains(asked.slot)) << asked.name;
    // Answered once: a second click, and the allowing one a second later, reach nothing.
    clicked(refusal);
    m_view.let_time_pass(milliseconds(1000));
    clicked(asked.allowing);
    EXPECT_FALSE(allowed(asked)) << asked.name;
    EXPECT_EQ(std::ranges::count(m_view.calls, "end web process"), 0);
    if (asked.slot != QuestionSlot::unresponsive) continue;
    // Refusing a hung page's question is waiting: asked again 15 s later, the page still stuck.
    m_features->responsiveness_changed(true);
  }
}

TEST_P(QuestionsTest, NoButtonThatAllowsHoldsTheFocus) {
  const Asked& asked = GetParam();
  raise(asked);
  const auto focus = m_view.questions.at(asked.slot).focus;
  EXPECT_NE(focus, asked.allowing);
  EXPECT_EQ(focus, asked.refusing) << "the focus is on the refusal, where there is one, or stays in the page";
}

INSTANTIATE_TEST_SUITE_P(Each, QuestionsTest, ::testing::ValuesIn(kAsked),
                         [](const auto& test) { return std::to_string(test.index); });

TEST_F(QuestionsTest, SaysWhenEachQuestionHoldsAndTakesAnswers) {
  raise(kAsked[0]);
  m_view.let_time_pass(milliseconds(1000));
  m_features->window_activated();
  raise(kAsked[2]);
  m_view.let_time_pass(milliseconds(1000));
  EXPECT_EQ(m_said, (std::vector<std::string>{
                        "the permission question holds its answers",
                        "the permission question takes answers",
                        "the permission question holds its answers",
                        "the notice holds its answers",
                        "the permission question takes answers",
                        "the notice takes answers",
                    }));
  // A notice without buttons has nothing to hold.
  m_said.clear();
  m_view.programs.clear();
  m_view.answer(QuestionSlot::external_link, std::nullopt);
  m_features->page_committed({"https://lms.example/"});  // the refused document would ask no more
  m_features->navigation_requested({"zoommtg://zoom.us/join", true});
  EXPECT_TRUE(m_view.questions.at(QuestionSlot::external_link).buttons.empty());
  EXPECT_TRUE(m_said.empty());
}

// The guard's second passes while a longer timer started before it waits: the question is
// answered, and the full-screen notice stays its 4 s.
TEST_F(QuestionsTest, TheGuardEndsBeforeATimerStartedEarlierThatIsDueLater) {
  m_features->full_screen_changed(true);
  raise(kAsked[0]);
  m_view.answer(RecordingBrowserView::PromptChoice::allow);
  EXPECT_EQ(m_answers, std::vector<std::string>{"allowed"});
  EXPECT_EQ(m_view.now, milliseconds(1000));
  EXPECT_EQ(std::ranges::count(m_view.calls, "notice gone"), 0);
  m_view.let_time_pass(milliseconds(3000));
  EXPECT_EQ(std::ranges::count(m_view.calls, "notice gone"), 1);
}

}  // namespace
}  // namespace lindra::browser
