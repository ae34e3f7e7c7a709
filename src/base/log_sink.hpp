#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace lindra {

// Where a part of the program writes what a person looking into a problem would want to know:
// one line a call, without the program's prefix or a trailing newline.
using LogSink = std::function<void(std::string_view line)>;

// Writes "lindra <topic>: <line>" to standard error.
inline LogSink stderr_log(std::string topic) {
  return [topic = std::move(topic)](std::string_view line) {
    std::fprintf(stderr, "lindra %s: %.*s\n", topic.c_str(), static_cast<int>(line.size()), line.data());
  };
}

}  // namespace lindra
