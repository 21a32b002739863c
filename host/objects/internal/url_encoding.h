#pragma once
// Text encodings of the server object, shared with the request collections.
#include <cstdint>

#include "platform/automation/variant.h"

namespace tavrelle::host::internal {

// The text as a query string or cookie carries it: each byte of the text in `code_page` (UTF-8, or
// one of the single-byte pages, "?" for a character it lacks) stays when it is an ASCII letter or
// digit, a blank becomes "+", every other byte "%XX".
// Example: url_encode(u"a b&é.x") == u"a+b%26%C3%A9%2Ex"; url_encode(u"é", 1252) == u"%E9".
String url_encode(StringView text, std::int32_t code_page = 65001);

// The path part of a URL (up to the first "?") with each UTF-8 byte that is no letter, digit or one
// of "-_.~!$&'()*+,;=:@/" as "%XX"; the query from "?" on stays as it is.
// Example: url_path_encode(u"/a b/é.asp?x=a b") == u"/a%20b/%C3%A9.asp?x=a b".
String url_path_encode(StringView text);

// "<", ">", "&" and DQ as character references; in a single-byte code page (1252, 28591, 20127) also
// every character from 0x80 up, as its Unicode number: the page then reads alike whatever the
// browser takes the bytes for. Example: html_encode(u"<a href=\"x\">") ==
// u"&lt;a href=&quot;x&quot;&gt;"; html_encode(u"é€", 1252) == u"&#233;&#8364;".
String html_encode(StringView text, std::int32_t code_page = 65001);

}  // namespace tavrelle::host::internal
