// `tavrelle call`: one member of one object, on an in-memory page.
//
// The object is created as a page creates it (Server.CreateObject: registry first, then the component
// library beside the program) and bound to the page (OnStartPage); the --set properties are assigned in
// order; the member is called by name with every argument by reference, so that the output shows each
// argument as the member left it; the page ends (OnEndPage) whether the call succeeded or not.
#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

#include "host/cli/cli.h"
#include "host/cli/values.h"
#include "host/objects/in_memory_page.h"
#include "platform/automation/error.h"
#include "platform/automation/late_bound.h"
#include "platform/automation/type_info.h"
#include "platform/text/url_encoding.h"

namespace tavrelle::host::cli {
namespace {

struct CallOptions {
  bool json = false;
  std::vector<std::pair<std::string, Variant>> properties;  // --set, in order
  PageRequest request;
  std::string prog_id;
  std::string member;
  std::vector<Variant> arguments;
};

std::pair<std::string, std::string> split_assignment(const std::string& option, const std::string& text) {
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) throw UsageError(option + " needs NAME=VALUE, got '" + text + "'");
  return {text.substr(0, eq), text.substr(eq + 1)};
}

bool has_variable(const PageRequest& r, std::string_view name) {
  return r.server_variables.position(name) < r.server_variables.size();
}

// The server variables a request carries by its nature, unless given.
void add_derived_variables(PageRequest& r) {
  if (!has_variable(r, "REQUEST_METHOD")) r.server_variables.add(u"REQUEST_METHOD", r.form.empty() ? u"GET" : u"POST");
  if (!has_variable(r, "QUERY_STRING")) {
    String query;
    for (const auto& [n, v] : r.query) {
      if (!query.empty()) query += u'&';
      query += utf16(form_encode(n) + "=" + form_encode(v));
    }
    r.server_variables.add(u"QUERY_STRING", query);
  }
}

CallOptions parse_options(const std::vector<std::string>& args) {
  CallOptions o;
  std::vector<std::string> positional;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options_done || !a.starts_with("--")) {
      positional.push_back(a);
      continue;
    }
    if (a == "--") {
      options_done = true;
      continue;
    }
    if (a == "--json") {
      o.json = true;
      continue;
    }
    // Options with a value, as "--form NAME=VALUE" or "--form=NAME=VALUE".
    std::string name = a;
    std::optional<std::string> value;
    if (const std::size_t eq = a.find('='); eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
    }
    if (name != "--set" && name != "--form" && name != "--query" && name != "--server-var")
      throw UsageError("unknown option " + name);
    if (!value) {
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
      value = args[++i];
    }
    auto [key, text] = split_assignment(name, *value);
    if (name == "--set") {
      o.properties.emplace_back(key, parse_argument(text));
    } else {
      if (name == "--server-var")
        o.request.server_variables.add(std::string_view(key), std::string_view(text));
      else
        (name == "--form" ? o.request.form : o.request.query).emplace_back(utf16(key), utf16(text));
    }
  }
  if (positional.size() < 2) throw UsageError("call needs a PROGID and a MEMBER");
  o.prog_id = positional[0];
  o.member = positional[1];
  for (std::size_t i = 2; i < positional.size(); ++i) o.arguments.push_back(parse_argument(positional[i]));
  add_derived_variables(o.request);
  return o;
}

// JSON as UTF-8; text that is not valid UTF-8 cannot arise (utf8() replaces lone surrogates), but a
// replacement keeps the output whole in any case.
std::string dump(const nlohmann::ordered_json& j) { return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace); }

}  // namespace

int run_call(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      out << kCallHelp;
      return kExitOk;
    }
  CallOptions o = parse_options(args);

  std::optional<AutomationError> failure;
  Variant result;
  std::vector<Variant> references;
  InMemoryPage page(std::move(o.request));
  try {
    ComPtr<IDispatch> object = page.create_object(utf16(o.prog_id));
    for (auto& [name, value] : o.properties) put_property(object.get(), utf16(name), {value});
    references.reserve(o.arguments.size());
    for (Variant& a : o.arguments) references.push_back(Variant::ref(a));
    result = invoke(object.get(), utf16(o.member), kMethod | kPropertyGet, references);
  } catch (const AutomationError& e) {
    failure = e;
  }
  try {
    page.end_page();
  } catch (const AutomationError& e) {
    if (!failure) failure = e;
  }

  const std::string written = utf8(page.written());
  if (o.json) {
    nlohmann::ordered_json j;
    if (failure) {
      j["error"] = {{"number", hresult_text(failure->number())},
                    {"source", utf8(failure->source())},
                    {"description", utf8(failure->description())}};
    } else {
      j["result"] = json_of(result);
    }
    // A failing member may still have written to its by-reference arguments.
    j["byref"] = nlohmann::ordered_json::array();
    for (const Variant& a : o.arguments) j["byref"].push_back(json_of(a));
    j["written"] = written;
    out << dump(j) << '\n';
  } else {
    if (!failure && !result.is_empty()) out << plain_text(result) << '\n';
    out << written;
    if (failure) {
      err << "tavrelle: error " << hresult_text(failure->number());
      if (!failure->source().empty()) err << " from " << utf8(failure->source());
      err << ": " << (failure->description().empty() ? "(no description)" : utf8(failure->description())) << '\n';
    }
  }
  return failure ? kExitFailed : kExitOk;
}

}  // namespace tavrelle::host::cli
