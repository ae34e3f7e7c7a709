#pragma once

#include "app/app_context.hpp"
#include "base/error.hpp"
#include "shell/builder.hpp"

namespace lindra::shell {

// Builds the application and runs its event loop on the calling thread. When the loop ends the
// process ends with the loop's exit code, so this returns only when building the application
// fails. Each platform links its own definition.
Error run(Builder builder, app::AppContext context);

}  // namespace lindra::shell
