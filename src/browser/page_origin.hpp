#pragma once

#include <string>
#include <string_view>

namespace lindra::browser {

// The origin of the page at `page_url` as a log line may carry it: the origin only, as a full
// address can carry a session token in its query; "<scheme>:" for an opaque one, "?" for an
// address that does not parse.
std::string logged_origin(std::string_view page_url);

// An address as a log line may carry it: its origin and path, without the user name and password,
// the query and the fragment (which can carry a session token or a signed link's key); just
// "<scheme>:" for one with an opaque origin (a data: address carries its whole content), "?" for
// one that does not parse.
std::string logged_address(std::string_view url);

}  // namespace lindra::browser
