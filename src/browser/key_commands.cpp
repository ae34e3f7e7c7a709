#include "browser/key_commands.hpp"

#include <algorithm>
#include <cctype>
#include <span>
#include <string>

namespace lindra::browser {
namespace {

struct Binding {
  std::string_view key;
  unsigned modifiers;
  KeyCommand command;
};

// Chords the page gets first: each runs only when the page did not keep the key.
constexpr Binding kAfterPage[] = {
    {"F5", 0, KeyCommand::reload},
    {"r", kControl, KeyCommand::reload},
    {"F5", kControl, KeyCommand::reload_bypassing_cache},
    {"F5", kShift, KeyCommand::reload_bypassing_cache},
    {"r", kControl | kShift, KeyCommand::reload_bypassing_cache},
    {"f", kControl, KeyCommand::find},
    {"F3", 0, KeyCommand::find_next},
    {"F3", kShift, KeyCommand::find_previous},
    {"p", kControl, KeyCommand::print},
    {"Escape", 0, KeyCommand::stop},
};

// Chords the engine keeps when the page leaves them (arrow keys): taken before the page.
constexpr Binding kBeforePage[] = {
    {"Left", kAlt, KeyCommand::back},
    {"Right", kAlt, KeyCommand::forward},
};

// A single letter in lower case; any other key name as it is ("F5" stays "F5").
std::string normal_key(std::string_view key) {
  std::string name(key);
  if (name.size() == 1) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  return name;
}

bool latin_letter(std::string_view key) {
  return key.size() == 1 && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= 'A' && key[0] <= 'Z'));
}

KeyCommand find_binding(std::span<const Binding> table, const std::string& key, unsigned modifiers) {
  const auto found = std::ranges::find_if(table, [&](const Binding& b) { return b.key == key && b.modifiers == modifiers; });
  return found != table.end() ? found->command : KeyCommand::none;
}

// A chord is looked up by the key's own symbol, then, where that is no Latin letter and means
// nothing here, by the Latin letter of the same physical key. The page still sees the key's own
// symbol.
KeyCommand find_chord(std::span<const Binding> table, const KeyChord& chord, unsigned modifiers) {
  const KeyCommand own = find_binding(table, normal_key(chord.key), modifiers);
  if (own != KeyCommand::none || latin_letter(chord.key) || !latin_letter(chord.latin_key)) return own;
  return find_binding(table, normal_key(chord.latin_key), modifiers);
}

// What still means something while the page's script is stuck: loading it again (the process is
// ended first), stopping its load, and finding in what it shows. Printing needs the page itself.
bool acts_on_a_stuck_page(KeyCommand command) {
  switch (command) {
    case KeyCommand::reload:
    case KeyCommand::reload_bypassing_cache:
    case KeyCommand::stop:
    case KeyCommand::find:
    case KeyCommand::find_next:
    case KeyCommand::find_previous:
      return true;
    default:
      return false;
  }
}

}  // namespace

KeyCommand key_command(KeyChord chord, KeyStage stage, KeyState state) {
  const unsigned modifiers = chord.modifiers & (kShift | kControl | kAlt | kSuper);
  // The arrow chords count at either stage: the engine never hands them back, but a widget of
  // the window's own (the find bar's entry) does.
  if (const KeyCommand early = find_chord(kBeforePage, chord, modifiers); early != KeyCommand::none) {
    return state.in_text_field ? KeyCommand::none : early;
  }
  const KeyCommand command = find_chord(kAfterPage, chord, modifiers);
  if (stage == KeyStage::before_page && !(state.page_unresponsive && acts_on_a_stuck_page(command))) {
    return KeyCommand::none;
  }
  // Escape is the page's own key unless there is a load to stop.
  if (command == KeyCommand::stop && !state.loading) return KeyCommand::none;
  return command;
}

KeyCommand button_command(unsigned button) {
  switch (button) {
    case 8:
      return KeyCommand::back;
    case 9:
      return KeyCommand::forward;
    default:
      return KeyCommand::none;
  }
}

}  // namespace lindra::browser
