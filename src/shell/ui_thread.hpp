#pragma once

namespace lindra::shell {

// The thread that runs the event loop, every window and every engine callback. The shell marks
// it once, before the loop starts; engine callbacks check it, because a callback that arrives on
// another thread would touch the host's state without a lock.
void mark_ui_thread();

// Ends the process with a message when called off the UI thread (or before it was marked).
void assert_ui_thread();

}  // namespace lindra::shell
