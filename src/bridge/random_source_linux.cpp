/*
 * Fills a buffer through getrandom, which may return fewer bytes than asked, so it loops until the
 * buffer is full or a call fails.
 */
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "bridge/random_source.hpp"

namespace lindra::bridge {

Result<void> fill_random(std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const auto got = getrandom(buffer.data() + filled, buffer.size() - filled, 0);
    if (got < 0) {
      // Interrupted by a signal: the same range is asked for again.
      if (errno == EINTR) continue;
      return fail(std::string("getrandom failed: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace lindra::bridge
