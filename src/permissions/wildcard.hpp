#pragma once

#include <string_view>

namespace lindra::permissions {

// Glob matching of the whole `text`, case-sensitive: `*` matches any run of characters (also
// none), `?` exactly one character (one UTF-8 sequence, so a label with non-ASCII letters counts
// characters, not bytes). Every other character matches only itself; there is no escape, since
// window and web view labels never contain `*` or `?`.
bool label_matches(std::string_view pattern, std::string_view label);

// The same with `*` as the only wildcard; `?` is an ordinary character. Used for the components
// of URL patterns, where `?` is part of the URL syntax.
bool star_matches(std::string_view pattern, std::string_view text);

}  // namespace lindra::permissions
