#pragma once
// Cookies as the request brings them and as the response sets them.
//
// A cookie's value is form-encoded text (platform/text/url_encoding.h), or a list of keys written
// "k1=v1&k2=v2", each key and value form-encoded. The request's cookies come from its Cookie header
// (the server variable HTTP_COOKIE); the response's leave as one Set-Cookie field each.
#include <memory>
#include <vector>

#include "host/objects/in_memory_page.h"
#include "platform/automation/dispatch.h"

namespace tavrelle::host::internal {

struct RequestCookie {
  String name;
  String value;                                  // decoded; as sent ("k1=v1&k2=v2") when it has keys
  std::vector<std::pair<String, String>> keys;   // decoded, in order
};

// "a=1; b=k1=x+y&k2=2" gives {a, "1"} and {b, "k1=x+y&k2=2", {{k1, "x y"}, {k2, "2"}}}. A name sent
// twice keeps its first value (the browser sends the most specific cookie first); parts without a
// name are skipped.
std::vector<RequestCookie> parse_cookie_header(StringView header);

// Request.Cookies: the collection of the request's cookies (Item by name or 1-based position, Count,
// Key, For Each over the names); an item is a cookie object.
ComPtr<IDispatch> new_request_cookies(std::vector<RequestCookie> cookies);
// One request cookie (Request.Cookies("name")): Item(key) and the default member, HasKeys, Count,
// Key(i), For Each over its keys. An absent cookie reads as one with the empty value and no keys.
ComPtr<IDispatch> new_request_cookie(RequestCookie cookie);

// Response.Cookies("name"): the cookie `name` of the response, added when absent.
ComPtr<IDispatch> new_response_cookie(std::shared_ptr<ResponseState> state, StringView name);
// Response.Cookies(key): the cookie of that name, or at that 1-based position among those set.
ComPtr<IDispatch> response_cookie_item(std::shared_ptr<ResponseState> state, const Variant& key);
// Response.Cookies: the collection of the response's cookies (Item by name or position, Count, Key,
// For Each over the names); an item is a response cookie.
ComPtr<IDispatch> new_response_cookies(std::shared_ptr<ResponseState> state);
// Response.Cookies("name") = value.
void set_response_cookie(ResponseState& state, StringView name, const Variant& value);

// Fails (0x80004005, "The HTTP headers are already written ...") once the response's head is out:
// after Flush, or after output with Buffer False. Every member that changes the head checks it.
void check_head_open(const ResponseState& state);

// The Set-Cookie field's value: "name=value; expires=Wed, 01-Jan-2003 00:00:00 GMT; domain=d; path=/;
// secure; HttpOnly" (expires, domain, secure and HttpOnly only when set).
String set_cookie_text(const ResponseCookie& cookie);

}  // namespace tavrelle::host::internal
