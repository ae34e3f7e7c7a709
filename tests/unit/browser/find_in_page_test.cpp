#include "browser/find_in_page.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lindra::browser {
namespace {

// Records what find in page asks of the engine and the bar, one line each.
class RecordingSurface final : public FindSurface {
 public:
  void search(const std::string& text, unsigned max_count) override {
    calls.push_back("search " + text + " up to " + std::to_string(max_count));
  }
  void search_next() override { calls.push_back("next"); }
  void search_previous() override { calls.push_back("previous"); }
  void search_finish() override { calls.push_back("finish"); }
  void show_bar(const std::string& text) override { calls.push_back("show bar with '" + text + "'"); }
  void hide_bar() override { calls.push_back("hide bar"); }
  void focus_entry() override { calls.push_back("focus entry"); }
  void focus_page() override { calls.push_back("focus page"); }
  void show_count(const std::string& text, bool no_match) override {
    count = text;
    marked = no_match;
  }

  std::vector<std::string> taken() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  std::string count;
  bool marked = false;
};

class FindInPageTest : public testing::Test {
 protected:
  RecordingSurface m_surface;
  FindInPage m_find{m_surface};
};

TEST_F(FindInPageTest, TypingSearchesFromTheTopAndTheArrowsStepAroundTheCount) {
  m_find.open();
  EXPECT_EQ(m_surface.taken(), (std::vector<std::string>{"show bar with ''", "focus entry"}));
  m_find.text_typed("unit");
  EXPECT_EQ(m_surface.taken(), std::vector<std::string>{"search unit up to 1000"});
  m_find.found(3);
  EXPECT_EQ(m_surface.count, "1 of 3");
  const struct {
    bool forward;
    const char* count;
  } steps[] = {{true, "2 of 3"}, {true, "3 of 3"}, {true, "1 of 3"}, {false, "3 of 3"}, {false, "2 of 3"}};
  for (const auto& step : steps) {
    step.forward ? m_find.find_next() : m_find.find_previous();
    m_find.found(3);  // the engine answers each step with the count again
    EXPECT_EQ(m_surface.count, step.count);
    EXPECT_FALSE(m_surface.marked);
    EXPECT_EQ(m_surface.taken(), std::vector<std::string>{step.forward ? "next" : "previous"});
  }
}

TEST_F(FindInPageTest, NoMatchIsMarkedAndTheNextStepSearchesAgain) {
  m_find.open();
  m_find.text_typed("zebra");
  m_find.not_found();
  EXPECT_EQ(m_surface.count, "No matches");
  EXPECT_TRUE(m_surface.marked);
  m_surface.taken();
  m_find.find_next();  // the page may have changed meanwhile
  EXPECT_EQ(m_surface.taken(), std::vector<std::string>{"search zebra up to 1000"});
  m_find.found(1);
  EXPECT_EQ(m_surface.count, "1 of 1");
  EXPECT_FALSE(m_surface.marked);
  // Emptying the entry clears the matches and says nothing.
  m_find.text_typed("");
  EXPECT_EQ(m_surface.taken(), std::vector<std::string>{"finish"});
  EXPECT_EQ(m_surface.count, "");
  EXPECT_FALSE(m_surface.marked);
}

TEST_F(FindInPageTest, ClosingClearsAndReopeningSearchesTheLastTextAfresh) {
  m_find.open();
  m_find.text_typed("quiz");
  m_find.not_found();
  m_surface.taken();
  m_find.close();
  EXPECT_FALSE(m_find.is_open());
  EXPECT_EQ(m_surface.taken(), (std::vector<std::string>{"hide bar", "finish", "focus page"}));
  EXPECT_FALSE(m_surface.marked) << "a closed bar shows no failure";
  m_find.close();  // the bar's own notice of hiding, after the close
  EXPECT_TRUE(m_surface.taken().empty());
  // The bar empties its entry as it hides: that is no search.
  m_find.text_typed("");
  EXPECT_TRUE(m_surface.taken().empty());

  m_find.open();
  EXPECT_EQ(m_surface.taken(), (std::vector<std::string>{"show bar with 'quiz'", "search quiz up to 1000", "focus entry"}));
  m_find.found(2);
  // The entry reports the text it was given back as typed: searched already.
  m_find.text_typed("quiz");
  EXPECT_TRUE(m_surface.taken().empty());
  EXPECT_EQ(m_surface.count, "1 of 2");
}

TEST_F(FindInPageTest, F3WithoutTextOpensTheBarAndWithTheBarClosedBringsItBackOnTheFirstMatch) {
  m_find.find_next();
  EXPECT_EQ(m_surface.taken(), (std::vector<std::string>{"show bar with ''", "focus entry"}));
  m_find.text_typed("exam");
  m_find.found(4);
  m_find.close();
  m_surface.taken();
  m_find.find_previous();
  // Back on the first match; the focus stays on the page, where the user pressed the key.
  EXPECT_EQ(m_surface.taken(), (std::vector<std::string>{"show bar with 'exam'", "search exam up to 1000"}));
  m_find.found(4);
  EXPECT_EQ(m_surface.count, "1 of 4");
}

TEST_F(FindInPageTest, PastTheCountedMatchesThePositionIsNotShown) {
  m_find.open();
  m_find.text_typed("a");
  m_find.found(1001);
  EXPECT_EQ(m_surface.count, "More than 1000 matches");
  m_find.find_next();
  m_find.found(1001);
  EXPECT_EQ(m_surface.count, "More than 1000 matches");
  // A narrower text is counted again, from the top.
  m_find.text_typed("ab");
  m_find.found(2);
  EXPECT_EQ(m_surface.count, "1 of 2");
}

}  // namespace
}  // namespace lindra::browser
