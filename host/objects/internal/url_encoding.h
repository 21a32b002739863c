#pragma once
// Text encodings of the server object, shared with the request collections.
#include "platform/automation/variant.h"

namespace tavrelle::host::internal {

// The form encoding of URLs (platform/text/url_encoding.h) as a string variant's text: letters,
// digits and "*-._" stay, a blank becomes "+", every other UTF-8 byte "%XX".
// Example: url_encode(u"a b&é") == u"a+b%26%C3%A9".
String url_encode(StringView text);

// The path part of a URL (up to the first "?") with each UTF-8 byte that is no letter, digit or one
// of "-_.~!$&'()*+,;=:@/" as "%XX"; the query from "?" on stays as it is.
// Example: url_path_encode(u"/a b/é.asp?x=a b") == u"/a%20b/%C3%A9.asp?x=a b".
String url_path_encode(StringView text);

// "<", ">", "&" and DQ as character references. Example: html_encode(u"<a href=\"x\">") ==
// u"&lt;a href=&quot;x&quot;&gt;".
String html_encode(StringView text);

}  // namespace tavrelle::host::internal
