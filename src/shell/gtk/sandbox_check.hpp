#pragma once

#include "base/error.hpp"

namespace lindra::shell::gtk {

// Whether the engine's sandbox can start here. The engine runs each web process inside
// bubblewrap, with namespaces of its own; where bubblewrap is missing or the system refuses it
// those namespaces (some containers, some hardened kernels), the engine aborts on its first page
// with a message about a "short read from PID socket". This tries the same namespaces once, so
// that start-up can end with a message that says what is wrong instead.
Result<void> check_engine_sandbox();

}  // namespace lindra::shell::gtk
