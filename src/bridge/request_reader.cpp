/*
 * Turns a request-channel POST into a CommandRequest in two steps. read_request_head takes the
 * command from the URL and the key, origin and identifiers from the headers; read_request_body
 * then adds the arguments and the header list. read_request runs both, and a caller that runs them
 * apart must pass the same request to each. Every check returns at once, so their order decides
 * which of several problems gets reported.
 */
#include "bridge/request_reader.hpp"

#include <optional>

#include "bridge/bridge_names.hpp"
#include "bridge/header_value.hpp"
#include "bridge/json_text.hpp"
#include "bridge/media_type.hpp"
#include "url/percent_encoding.hpp"
#include "url/url.hpp"
#include "url/utf8.hpp"

namespace lindra::bridge {
namespace {

constexpr std::string_view kOctetStream = "application/octet-stream";
constexpr std::string_view kJson = "application/json";

std::string missing(std::string_view field) {
  return "missing " + std::string(field) + " header";
}

std::string not_text(std::string_view field) {
  return std::string(field) + " header value must be a string";
}

// A header that must be present and visible ASCII.
Result<std::string_view> required_text(const HttpRequest& request, std::string_view field) {
  const auto value = find_header(request.headers, field);
  if (!value) return fail(missing(field));
  if (!is_visible_ascii(*value)) return fail(not_text(field));
  return *value;
}

// Goes through required_text first, so an absent header, an unreadable one and one that is not a
// 32-bit decimal number each get their own message.
Result<std::uint32_t> required_identifier(const HttpRequest& request, std::string_view field) {
  const auto text = required_text(request, field);
  if (!text) return std::unexpected(text.error());
  const auto number = parse_decimal_u32(*text);
  if (!number) return fail(std::string(field) + " header value must be a numeric string");
  return *number;
}

}  // namespace

Result<std::string> command_from_url(std::string_view url) {
  const auto parsed = url::Url::parse(url);
  if (!parsed) return fail("invalid request URL: " + parsed.error().message);
  std::string_view path = parsed->path_view();
  // Only one slash goes, and before decoding, so an encoded slash is kept as part of the name:
  // "/a%2Fb" gives "a/b", and "/%2Fa" gives "/a".
  if (path.starts_with('/')) path.remove_prefix(1);
  const std::string decoded = url::percent_decode(path);
  if (url::is_valid_utf8(decoded)) return decoded;
  return url::repair_utf8(decoded);
}

Result<RequestHead> read_request_head(const HttpRequest& request) {
  RequestHead head;
  CommandRequest& out = head.request;

  auto command = command_from_url(request.url);
  if (!command) return std::unexpected(command.error());
  out.command = std::move(*command);

  // An absent or unreadable content type is taken as raw bytes; one that reads but is not a
  // media type is an error.
  std::string content_type(kOctetStream);
  if (const auto field = find_header(request.headers, "Content-Type");
      field && is_visible_ascii(*field)) {
    auto essence = media_type_essence(*field);
    if (!essence) return fail("unknown content type");
    content_type = std::move(*essence);
  }

  const auto key = required_text(request, kKeyHeader);
  if (!key) return std::unexpected(key.error());
  out.bridge_key = *key;

  const auto origin = find_header(request.headers, "Origin");
  if (!origin) return fail("missing Origin header");
  if (!is_visible_ascii(*origin)) return fail("Origin header value must be a string");
  // The parse is only a check: page_url takes the header's text as it was sent, not a normalised
  // form.
  if (!url::Url::parse(*origin)) return fail("Origin header is not a valid URL");
  out.page_url = *origin;

  const auto callback = required_identifier(request, kCallbackHeader);
  if (!callback) return std::unexpected(callback.error());
  out.callback = *callback;
  const auto error = required_identifier(request, kErrorHeader);
  if (!error) return std::unexpected(error.error());
  out.error = *error;
  // Known from the head alone, but reported after everything above, as the body's reading did.
  if (content_type != kOctetStream && content_type != kJson) {
    return fail("content type " + content_type + " is not implemented");
  }
  head.content_type = std::move(content_type);
  return head;
}

Result<CommandRequest> read_request(const HttpRequest& request) {
  auto head = read_request_head(request);
  if (!head) return std::unexpected(head.error());
  return read_request_body(std::move(*head), request);
}

Result<CommandRequest> read_request_body(RequestHead head, const HttpRequest& request) {
  CommandRequest& out = head.request;
  const std::string& content_type = head.content_type;

  const std::string_view body(reinterpret_cast<const char*>(request.body.data()),
                              request.body.size());
  // A head from read_request_head holds one of two content types, so the else branch means JSON.
  if (content_type == kOctetStream) {
    out.arguments = Arguments::from_bytes(request.body);
  } else {
    // An empty body skips the syntax check, which would otherwise see no JSON value, and still
    // becomes JSON arguments, made from an empty text.
    if (!body.empty()) {
      if (auto checked = check_json_text(body); !checked) return std::unexpected(checked.error());
    }
    out.arguments = Arguments::from_json_text(body);
  }

  // Set last, so a body that fails its check returns before the header list is touched.
  out.headers = request.headers;
  return std::move(head.request);
}

}  // namespace lindra::bridge
