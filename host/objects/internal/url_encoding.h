#pragma once
// Text encodings of the server object, shared with the request collections.
#include "platform/automation/variant.h"

namespace tavrelle::host::internal {

// Form encoding of the text's UTF-8 bytes: letters, digits and "-_.*" stay, a blank becomes "+",
// every other byte "%XX" (upper-case hexadecimal). Example: url_encode(u"a b&é") == u"a+b%26%C3%A9".
String url_encode(StringView text);

// "<", ">", "&" and DQ as character references. Example: html_encode(u"<a href=\"x\">") ==
// u"&lt;a href=&quot;x&quot;&gt;".
String html_encode(StringView text);

}  // namespace tavrelle::host::internal
