#include "host/http/page_request_mapping.h"

#include <boost/beast/core/string.hpp>

#include "host/http/form_data.h"
#include "platform/automation/error.h"

namespace tavrelle::http {

namespace {

// "user-agent" gives "HTTP_USER_AGENT".
String variable_name_of_field(std::string_view field) {
  String name = u"HTTP_";
  name.reserve(name.size() + field.size());
  for (char c : field) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '-') c = '_';
    name += static_cast<char16_t>(static_cast<unsigned char>(c));
  }
  return name;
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

  auto& v = r.server_variables;
  v.reserve(20 + request.field_count());
  auto set = [&v](const char16_t* name, std::string_view value) { v.emplace_back(name, utf16(value)); };
  std::string_view server_name = host_name(request.field("Host").value_or(""));
  if (server_name.empty()) server_name = request.local.address;
  set(u"REQUEST_METHOD", request.method());
  set(u"SCRIPT_NAME", page.virtual_path);
  set(u"PATH_INFO", page.virtual_path);
  set(u"URL", page.virtual_path);
  set(u"PATH_TRANSLATED", page.file.native());
  set(u"QUERY_STRING", request.query());
  set(u"SERVER_NAME", server_name);
  set(u"SERVER_PORT", std::to_string(request.local.port));
  set(u"SERVER_PROTOCOL", request.protocol());
  set(u"SERVER_SOFTWARE", "Tavrelle/3.02");
  set(u"REMOTE_ADDR", origin.address);
  set(u"REMOTE_HOST", origin.address);
  set(u"REMOTE_PORT", std::to_string(request.peer.port));
  set(u"LOCAL_ADDR", request.local.address);
  set(u"HTTPS", origin.https ? "on" : "off");
  v.emplace_back(u"APPL_PHYSICAL_PATH", utf16(page.site_root.native()) + u'/');
  if (const auto type = request.field("Content-Type")) set(u"CONTENT_TYPE", *type);
  set(u"CONTENT_LENGTH", std::to_string(request.body.size()));

  const std::size_t first_field = v.size();
  for (std::size_t i = 0; i < request.field_count(); ++i) {
    String name = variable_name_of_field(request.field_name(i));
    String value = utf16(request.field_value(i));
    auto same = std::find_if(v.begin() + static_cast<std::ptrdiff_t>(first_field), v.end(),
                             [&](const auto& known) { return known.first == name; });
    if (same == v.end()) {
      v.emplace_back(std::move(name), std::move(value));
    } else {
      same->second += name == u"HTTP_COOKIE" ? u"; " : u", ";
      same->second += value;
    }
  }
  return r;
}

}  // namespace tavrelle::http
