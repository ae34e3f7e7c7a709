#include "browser/key_commands.hpp"

#include <gtest/gtest.h>

namespace lindra::browser {
namespace {

constexpr KeyState kIdle{};
constexpr KeyState kLoading{.loading = true};
constexpr KeyState kTyping{.in_text_field = true};
constexpr KeyState kStuck{.page_unresponsive = true};
constexpr KeyState kStuckLoading{.loading = true, .page_unresponsive = true};

TEST(KeyCommands, ChordsThePageLeftAlone) {
  const struct {
    KeyChord chord;
    KeyState state;
    KeyCommand expected;
  } cases[] = {
      {{"F5", 0}, kIdle, KeyCommand::reload},
      {{"r", kControl}, kIdle, KeyCommand::reload},
      {{"R", kControl}, kIdle, KeyCommand::reload},  // Caps Lock on
      {{"F5", kControl}, kIdle, KeyCommand::reload_bypassing_cache},
      {{"F5", kShift}, kIdle, KeyCommand::reload_bypassing_cache},
      {{"R", kControl | kShift}, kIdle, KeyCommand::reload_bypassing_cache},
      {{"f", kControl}, kIdle, KeyCommand::find},
      {{"f", kControl}, kTyping, KeyCommand::find},  // as in browsers: a textarea does not keep Ctrl+F
      {{"F5", 0}, kTyping, KeyCommand::reload},
      {{"F3", 0}, kIdle, KeyCommand::find_next},
      {{"F3", kShift}, kTyping, KeyCommand::find_previous},
      {{"p", kControl}, kIdle, KeyCommand::print},
      {{"Escape", 0}, kLoading, KeyCommand::stop},
      {{"Escape", 0}, kIdle, KeyCommand::none},  // the page's own key when nothing loads
      {{"Left", kAlt}, kIdle, KeyCommand::back},
      {{"Right", kAlt}, kIdle, KeyCommand::forward},
      {{"Left", kAlt}, kTyping, KeyCommand::none},
      // Extra modifiers make another chord.
      {{"f", kControl | kAlt}, kIdle, KeyCommand::none},
      {{"r", kControl | kSuper}, kIdle, KeyCommand::none},
      {{"Escape", kShift}, kLoading, KeyCommand::none},
      {{"Left", kAlt | kShift}, kIdle, KeyCommand::none},
      {{"r", 0}, kIdle, KeyCommand::none},
      {{"f", 0}, kIdle, KeyCommand::none},
      // Zoom, developer tools, new windows and tabs are not the window's keys.
      {{"plus", kControl}, kIdle, KeyCommand::none},
      {{"minus", kControl}, kIdle, KeyCommand::none},
      {{"0", kControl}, kIdle, KeyCommand::none},
      {{"F12", 0}, kIdle, KeyCommand::none},
      {{"I", kControl | kShift}, kIdle, KeyCommand::none},
      {{"n", kControl}, kIdle, KeyCommand::none},
      {{"t", kControl}, kIdle, KeyCommand::none},
      {{"Left", 0}, kIdle, KeyCommand::none},
      {{"", 0}, kIdle, KeyCommand::none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_command(c.chord, KeyStage::page_left_it, c.state), c.expected)
        << c.chord.key << " with modifiers " << c.chord.modifiers << (c.state.loading ? ", loading" : "")
        << (c.state.in_text_field ? ", in a text field" : "");
  }
}

// Before the page sees a key only the arrow chords, which the engine never hands back, are
// taken; everything else goes to the page first, even while loading.
TEST(KeyCommands, BeforeThePageOnlyTheArrowChordsAreTaken) {
  const struct {
    KeyChord chord;
    KeyState state;
    KeyCommand expected;
  } cases[] = {
      {{"Left", kAlt}, kIdle, KeyCommand::back},
      {{"Right", kAlt}, kLoading, KeyCommand::forward},
      {{"Left", kAlt}, kTyping, KeyCommand::none},
      {{"Right", kAlt}, kTyping, KeyCommand::none},
      {{"F5", 0}, kIdle, KeyCommand::none},
      {{"f", kControl}, kIdle, KeyCommand::none},
      {{"p", kControl}, kIdle, KeyCommand::none},
      {{"Escape", 0}, kLoading, KeyCommand::none},
      // A page that does not answer would hold the key behind its stuck script: the program's
      // page keys act before it; printing, and a key that means nothing to the program, still
      // go to the page.
      {{"F5", 0}, kStuck, KeyCommand::reload},
      {{"r", kControl}, kStuck, KeyCommand::reload},
      {{"F5", kShift}, kStuck, KeyCommand::reload_bypassing_cache},
      {{"f", kControl}, kStuck, KeyCommand::find},
      {{"F3", 0}, kStuck, KeyCommand::find_next},
      {{"F3", kShift}, kStuck, KeyCommand::find_previous},
      {{"Escape", 0}, kStuckLoading, KeyCommand::stop},
      {{"Escape", 0}, kStuck, KeyCommand::none},
      {{"p", kControl}, kStuck, KeyCommand::none},
      {{"a", 0}, kStuck, KeyCommand::none},
      {{"Left", kAlt}, kStuck, KeyCommand::back},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_command(c.chord, KeyStage::before_page, c.state), c.expected)
        << c.chord.key << (c.state.page_unresponsive ? ", the page stuck" : "");
  }
}

// On a layout of another script the letter chords follow the Latin letter of the same key; a
// key whose own symbol is a Latin letter keeps it, whatever the adapter found beside it.
TEST(KeyCommands, LetterChordsOnLayoutsOfOtherScriptsFollowTheLatinKey) {
  const struct {
    KeyChord chord;
    KeyCommand expected;
  } cases[] = {
      {{"Cyrillic_a", kControl, "f"}, KeyCommand::find},
      {{"Cyrillic_KA", kControl, "R"}, KeyCommand::reload},  // Caps Lock on
      {{"Cyrillic_KA", kControl | kShift, "r"}, KeyCommand::reload_bypassing_cache},
      {{"Greek_pi", kControl, "p"}, KeyCommand::print},
      {{"hebrew_kaph", kControl, "f"}, KeyCommand::find},
      {{"Cyrillic_a", 0, "f"}, KeyCommand::none},            // a letter typed, no chord
      {{"Cyrillic_a", kControl, ""}, KeyCommand::none},      // no Latin letter found for the key
      {{"Cyrillic_a", kControl | kAlt, "f"}, KeyCommand::none},
      {{"Cyrillic_ve", kControl, "d"}, KeyCommand::none},    // a letter with no chord of its own
      {{"r", kControl, "p"}, KeyCommand::reload},            // the key's own Latin letter wins
      {{"F5", 0, "p"}, KeyCommand::reload},                  // only letters are taken from beside
      {{"Cyrillic_a", kControl, "F5"}, KeyCommand::none},
      {{"Cyrillic_a", kControl, "ff"}, KeyCommand::none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_command(c.chord, KeyStage::page_left_it, kIdle), c.expected)
        << c.chord.key << " / " << c.chord.latin_key << " with modifiers " << c.chord.modifiers;
  }
}

TEST(KeyCommands, MouseButtonsEightAndNineGoBackAndForward) {
  EXPECT_EQ(button_command(8), KeyCommand::back);
  EXPECT_EQ(button_command(9), KeyCommand::forward);
  for (const unsigned other : {1U, 2U, 3U, 4U, 5U, 6U, 7U, 10U}) {
    EXPECT_EQ(button_command(other), KeyCommand::none) << other;
  }
}

}  // namespace
}  // namespace lindra::browser
