#include "host/http/page_request_mapping.h"

#include <charconv>

#include <boost/beast/core/string.hpp>

#include "host/http/form_data.h"
#include "platform/automation/error.h"

namespace tavrelle::http {

namespace {

char variable_char(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return c == '-' ? '_' : c;
}

// "user-agent" gives "HTTP_USER_AGENT", added to `out`.
void append_variable_name(std::string& out, std::string_view field) {
  out += "HTTP_";
  for (char c : field) out += variable_char(c);
}

// True when two fields give one variable: "X-Many", "x-many" and "X_MANY" do.
bool same_variable(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (variable_char(a[i]) != variable_char(b[i])) return false;
  return true;
}

// The Host field without its port: "example.org:8080" gives "example.org", "[::1]:80" gives "[::1]".
std::string_view host_name(std::string_view host) {
  if (host.starts_with("[")) return host.substr(0, host.find(']') + 1);
  return host.substr(0, host.find(':'));
}

}  // namespace

bool is_form_post(const HttpRequest& r) {
  if (r.method() != "POST") return false;
  std::string_view type = r.field("Content-Type").value_or("");
  type = type.substr(0, type.find(';'));
  while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
  return boost::beast::iequals(type, "application/x-www-form-urlencoded");
}

host::PageRequest map_page_request(const HttpRequest& request, const PageTarget& page, const ClientOrigin& origin) {
  host::PageRequest r;
  r.query = parse_form_data(request.query());
  if (is_form_post(request)) r.form = parse_form_data(request.body);
  r.body = request.body;

  host::ServerVariables& v = r.server_variables;
  // Room for it all at once: the server's own variables and their names, then the fields.
  std::size_t bytes = 400 + 3 * page.virtual_path.size() + page.file.native().size() + page.site_root.native().size() +
                      request.target().size();
  for (std::size_t i = 0; i < request.field_count(); ++i)
    bytes += 5 + request.field_name(i).size() + request.field_value(i).size();
  v.reserve(20 + request.field_count(), bytes);
  char digits[24];  // a number's text, until added
  auto number = [&digits](auto n) { return std::string_view(digits, std::to_chars(digits, digits + 24, n).ptr); };
  std::string_view server_name = host_name(request.field("Host").value_or(""));
  if (server_name.empty()) server_name = request.local.address;
  v.add("REQUEST_METHOD", request.method());
  v.add("SCRIPT_NAME", page.virtual_path);
  v.add("PATH_INFO", page.virtual_path);
  v.add("URL", page.virtual_path);
  v.add("PATH_TRANSLATED", page.file.native());
  v.add("QUERY_STRING", request.query());
  v.add("SERVER_NAME", server_name);
  v.add("SERVER_PORT", number(request.local.port));
  v.add("SERVER_PROTOCOL", request.protocol());
  v.add("SERVER_SOFTWARE", "Tavrelle/3.02");
  v.add("REMOTE_ADDR", origin.address);
  v.add("REMOTE_HOST", origin.address);
  v.add("REMOTE_PORT", number(request.peer.port));
  v.add("LOCAL_ADDR", request.local.address);
  v.add("HTTPS", origin.https ? "on" : "off");
  v.add("APPL_PHYSICAL_PATH", page.site_root.native());
  v.extend_last("/");
  if (const auto type = request.field("Content-Type")) v.add("CONTENT_TYPE", *type);
  v.add("CONTENT_LENGTH", number(request.body.size()));

  // Each field's variable comes where its name first came, with the values of every field of that
  // name joined.
  std::string name;
  for (std::size_t i = 0; i < request.field_count(); ++i) {
    const std::string_view field = request.field_name(i);
    bool seen = false;
    for (std::size_t k = 0; k < i && !seen; ++k) seen = same_variable(request.field_name(k), field);
    if (seen) continue;
    name.clear();
    append_variable_name(name, field);
    v.add(name, request.field_value(i));
    const std::string_view separator = name == "HTTP_COOKIE" ? "; " : ", ";
    for (std::size_t k = i + 1; k < request.field_count(); ++k) {
      if (!same_variable(request.field_name(k), field)) continue;
      v.extend_last(separator);
      v.extend_last(request.field_value(k));
    }
  }
  return r;
}

}  // namespace tavrelle::http
