#pragma once

#include <optional>
#include <string_view>

namespace lindra::url {

// The registrable domain of `name` (lowercase ASCII labels, Punycode for the others, no trailing
// dot) by the Public Suffix List, private suffixes included: its public suffix and the one label
// before it ("x.github.io" of "a.x.github.io", "b.co.uk" of "a.b.co.uk"; "b.example" of
// "a.b.example", by the list's default rule). None where the name is a public suffix itself.
// On Linux the list is libpsl's (the newest the system has, as the engine's network library reads
// it); on Windows it is the copy built into the program.
std::optional<std::string_view> listed_registrable_domain(std::string_view name);

// The same answer from the built-in copy (the Windows program's; on Linux, what the tests hold
// against libpsl).
std::optional<std::string_view> table_registrable_domain(std::string_view name);

}  // namespace lindra::url
