#pragma once
// What a page sees of its request: the query string's and the posted form's fields, and the server
// variables, made from the request as the server read it. A pure function: no socket, no clock.
#include "host/http/client_origin.h"
#include "host/http/http_request.h"
#include "host/objects/in_memory_page.h"
#include "host/pages/page_compiler.h"

namespace tavrelle::http {

// The page a request names: the site root and the page's file (both canonical) and its path under
// the root ("/dir/page.asp").
using PageTarget = pages::PageLocation;

// The server variables: REQUEST_METHOD, SCRIPT_NAME, PATH_INFO and URL (the virtual path),
// PATH_TRANSLATED, QUERY_STRING (as sent), SERVER_NAME (the Host field without its port, else the
// local address), SERVER_PORT, SERVER_PROTOCOL, SERVER_SOFTWARE, REMOTE_ADDR and REMOTE_HOST (the
// client, see client_origin), REMOTE_PORT, LOCAL_ADDR, HTTPS ("on" or "off"), APPL_PHYSICAL_PATH,
// CONTENT_TYPE (when sent), CONTENT_LENGTH (of the body read), then every field as HTTP_NAME, upper
// case with "-" as "_", in the order they came; a name sent twice has its values joined by ", " (by
// "; " for Cookie, as cookies are joined). The form is read from url-encoded bodies of a POST.
host::PageRequest map_page_request(const HttpRequest& request, const PageTarget& page, const ClientOrigin& origin);

// A POST of an application/x-www-form-urlencoded body: the form the page reads.
bool is_form_post(const HttpRequest& request);

}  // namespace tavrelle::http
