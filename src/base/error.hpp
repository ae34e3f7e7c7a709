#pragma once

#include <expected>
#include <string>
#include <utility>

namespace lindra {

// An error that a person can act on: the message says what failed and, where it helps, with what.
struct Error {
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

}  // namespace lindra
