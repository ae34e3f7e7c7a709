// The entry routine: builder defaults, the context on its own thread, then the shell takes over.
#include <optional>
#include <utility>

#include "app/app_context.hpp"
#include "app/context_thread.hpp"
#include "app/fatal.hpp"
#include "base/startup_timeline.hpp"
#include "shell/builder.hpp"
#include "shell/run.hpp"

using namespace lindra;

// Command-line arguments are deliberately not read: the program has no options of its own.
int main() {
  mark_startup("main");
  auto builder = shell::make_default_builder();
  if (!builder) app::exit_fatal("failed to create the application builder: " + builder.error().message);

  // Created here and moved into the context thread, which stores it in the context.
  config::AssetTable assets;

  std::optional<Result<app::AppContext>> built;
  auto thread = app::run_on_thread_and_join(app::kContextThreadStack, app::kContextThreadName, [&] {
    built = app::build_app_context(std::move(assets));
    if (!*built) app::report_fatal("fatal: " + built->error().message);
  });
  if (!thread) app::exit_fatal("unable to create thread with 8MiB stack: " + thread.error().message);
  if (!built || !*built) app::exit_fatal("the generated application context failed during creation");
  mark_startup("context-built");

  const Error error = shell::run(std::move(*builder), std::move(**built));
  app::exit_fatal("an error occurred while running the application: " + error.message);
}
