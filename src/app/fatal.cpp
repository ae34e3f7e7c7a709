/*
 * Writes the message and its newline in one call and flushes; exit_fatal then ends the process
 * through std::exit.
 */
#include "app/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace lindra::app {

void report_fatal(std::string_view message) {
  std::string line(message);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void exit_fatal(std::string_view message) {
  report_fatal(message);
  std::exit(kFatalExitCode);
}

}  // namespace lindra::app
