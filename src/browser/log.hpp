#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace lindra::browser {

// Where the browser features write what a person looking into a problem would want to know. One
// line a call, without the program's prefix; the default writes "lindra <topic>: <line>" to
// standard error.
using LogSink = std::function<void(std::string_view line)>;

inline LogSink stderr_log(std::string topic) {
  return [topic = std::move(topic)](std::string_view line) {
    std::fprintf(stderr, "lindra %s: %.*s\n", topic.c_str(), static_cast<int>(line.size()), line.data());
  };
}

}  // namespace lindra::browser
