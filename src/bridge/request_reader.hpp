#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "bridge/command_request.hpp"
#include "bridge/http_message.hpp"

namespace lindra::bridge {

// The command name carried by a request-channel URL: its path without the leading "/",
// percent-decoded, with every byte sequence that is not UTF-8 replaced by U+FFFD. A URL that
// does not parse gives an error.
Result<std::string> command_from_url(std::string_view url);

// Reads one POST of the request channel, in this order, stopping at the first failure: the
// command name, the content type, the bridge key, the Origin header, the success and failure
// identifiers, and the body by content type. The result holds views into `request`.
Result<CommandRequest> read_request(const HttpRequest& request);

// What can be known of a request before its body is read: everything read_request reads but the
// body (the result has no arguments and no headers yet), and the content type the body is read by.
struct RequestHead {
  CommandRequest request;
  std::string content_type;
};
Result<RequestHead> read_request_head(const HttpRequest& request);

// The rest of read_request: the body of `request`, read by the head's content type.
Result<CommandRequest> read_request_body(RequestHead head, const HttpRequest& request);

}  // namespace lindra::bridge
