#pragma once

#include <string_view>

namespace lindra::browser {

// The browser keys the window gives around its page. WebView2 has these keys itself; on
// WebKitGTK the program adds them, deciding here which chord does what.

enum class KeyCommand {
  none,  // not ours: the key stays with the page or the widget that has it
  reload,
  reload_bypassing_cache,
  back,
  forward,
  stop,
  find,
  find_next,
  find_previous,
  print,
};

// Bits of KeyChord::modifiers. Lock keys (Caps Lock, Num Lock) are not modifiers here.
enum KeyModifier : unsigned {
  kShift = 1U << 0,
  kControl = 1U << 1,
  kAlt = 1U << 2,
  kSuper = 1U << 3,
};

// A key as the X key name of its symbol ("F5", "r", "Left", "Escape") and the modifiers held.
// A letter may come in either case (Shift+R arrives as "R"). On a layout whose letters are not
// Latin (Cyrillic, Greek, Hebrew) the symbol of the key that reads "f" elsewhere is "Cyrillic_a"
// or the like: `latin_key` is then the Latin letter of the same physical key, as the adapter
// found it (empty when it found none), and the chords of letters follow it, as in browsers.
struct KeyChord {
  std::string_view key;
  unsigned modifiers = 0;
  std::string_view latin_key = {};
};

// When the program sees a key. The engine offers each key to the page first and hands back the
// ones the page left alone (a page that called preventDefault, or an editor that used the key,
// keeps it), except arrow keys, which it never hands back, so those have to be taken before the
// page sees them.
enum class KeyStage { before_page, page_left_it };

struct KeyState {
  bool loading = false;        // the page is loading: Escape stops it
  bool in_text_field = false;  // the focus is in something the user types into
  // The page's process is reported not answering: a key offered to it would wait behind the
  // stuck script, so the program's own page keys (reload, stop, find) act before the page.
  bool page_unresponsive = false;
};

// What `chord` does at `stage`. Alt+Left and Alt+Right, taken before the page, do nothing in a
// text field: the page never had the chance to keep them, and leaving a half-written answer
// behind on a stray chord costs the user their text.
KeyCommand key_command(KeyChord chord, KeyStage stage, KeyState state);

// The mouse's back (8) and forward (9) buttons, as X numbers them.
KeyCommand button_command(unsigned button);

}  // namespace lindra::browser
