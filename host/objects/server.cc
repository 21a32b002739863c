// The server object: CreateObject, HTMLEncode, URLEncode, URLPathEncode, MapPath, ScriptTimeout,
// Execute, Transfer and GetLastError. HTMLEncode and URLEncode write in the response's code page
// (Response.CodePage, or the page's CODEPAGE directive), as the page's bytes are.
//
// MapPath maps a virtual path to a file path under the page's site root: "/x" from the root, "x" from
// the folder of the running page (the server variable "SCRIPT_NAME"); "." and ".." are resolved on
// the text, "/" and "\" both separate. A path that climbs above the root, or holds a NUL, is refused
// (0x80004005): no page value reaches a file outside the site. Symbolic links under the root are the
// site's own business and are not followed here.
#include "host/objects/internal/code_pages.h"
#include "host/objects/internal/host_interfaces.h"
#include "host/objects/internal/page_objects.h"
#include "host/objects/internal/url_encoding.h"
#include "platform/automation/error.h"
#include "platform/automation/late_bound.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::host::internal {
namespace {

constexpr char16_t kMapPathSource[] = u"Server.MapPath()";

bool has_member(IDispatch* obj, StringView name) {
  DispId id = DISPID_UNKNOWN;
  return succeeded(obj->GetIDsOfNames(name, &id));
}

String server_variable(const PageRequest& request, StringView name) {
  return request.server_variables.first(name).value_or(String());
}

// Appends the segments of `path` to `segments`, resolving "." and "..".
void add_segments(std::vector<StringView>& segments, StringView path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of(u"/\\", start);
    if (end == StringView::npos) end = path.size();
    const StringView part = path.substr(start, end - start);
    if (part == u"..") {
      if (segments.empty())
        throw AutomationError(E_FAIL, kMapPathSource, u"The path leads outside the site root: " + String(path));
      segments.pop_back();
    } else if (!part.empty() && part != u".") {
      segments.push_back(part);
    }
    start = end + 1;
  }
}

String map_path(const ServerState& state, StringView path) {
  if (state.settings.site_root.empty())
    throw AutomationError(E_FAIL, kMapPathSource, u"The page has no site root to map paths in");
  if (path.find(u'\0') != StringView::npos)
    throw AutomationError(E_FAIL, kMapPathSource, u"The path holds a NUL character");
  const String script = state.request ? server_variable(*state.request, u"SCRIPT_NAME") : String();
  std::vector<StringView> segments;
  if (path.empty() || (path[0] != u'/' && path[0] != u'\\')) {
    const std::size_t slash = script.find_last_of(u"/\\");
    if (slash != String::npos) add_segments(segments, StringView(script).substr(0, slash));
  }
  add_segments(segments, path);

  String mapped = utf16(state.settings.site_root);
  while (mapped.size() > 1 && mapped.back() == u'/') mapped.pop_back();
  if (mapped == u"/") mapped.clear();
  for (StringView s : segments) {
    mapped += u'/';
    mapped += s;
  }
  return mapped.empty() ? String(u"/") : mapped;
}

void run_other(const std::function<void(StringView)>& run, const char16_t* source, StringView path) {
  if (!run) throw AutomationError(E_FAIL, source, u"This page runs without a site to take other pages from");
  try {
    run(path);
  } catch (const AutomationError& e) {
    if (!e.source().empty()) throw;
    throw AutomationError(e.number(), source, e.description());
  }
}

class Server final : public HostObject<Server, IServer> {
 public:
  explicit Server(std::shared_ptr<ServerState> state) : state_(std::move(state)) {}

  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult CreateObject(const String& prog_id, Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::object(create_page_object(*state_, prog_id)); });
  }
  HResult HTMLEncode(const Variant& text, String* result) override {
    return catch_at_boundary([&] { *result = html_encode(to_text(text), code_page()); });
  }
  HResult URLEncode(const Variant& text, String* result) override {
    return catch_at_boundary([&] { *result = url_encode(to_text(text), code_page()); });
  }
  HResult MapPath(const String& path, String* result) override {
    return catch_at_boundary([&] { *result = map_path(*state_, path); });
  }
  HResult URLPathEncode(const Variant& text, String* result) override {
    return catch_at_boundary([&] { *result = url_path_encode(to_text(text)); });
  }
  HResult get_ScriptTimeout(std::int32_t* result) override {
    *result = state_->runner.script_timeout_seconds;
    return S_OK;
  }
  HResult put_ScriptTimeout(std::int32_t seconds) override {
    return catch_at_boundary([&] {
      if (seconds < 1) throw AutomationError(E_INVALIDARG, u"Server", u"ScriptTimeout takes a number of seconds from 1");
      state_->runner.script_timeout_seconds = seconds;
      if (state_->runner.set_script_timeout) state_->runner.set_script_timeout(seconds);
    });
  }
  HResult Execute(const String& path) override {
    return catch_at_boundary([&] { run_other(state_->runner.execute, u"Server.Execute", path); });
  }
  HResult Transfer(const String& path) override {
    return catch_at_boundary([&] { run_other(state_->runner.transfer, u"Server.Transfer", path); });
  }
  HResult GetLastError(Variant* result) override {
    return catch_at_boundary([&] {
      *result = Variant::object(new_page_error(state_->settings.last_error.value_or(PageErrorDetails{})));
    });
  }

 private:
  std::int32_t code_page() const { return state_->response ? state_->response->code_page : kCodePageUtf8; }

  std::shared_ptr<ServerState> state_;
};

using K = MemberKind;
using T = VarType;

constexpr ParamDesc kProgId[] = {{"ProgID", T::String}};
constexpr ParamDesc kText[] = {{"Text", T::Variant}};
constexpr ParamDesc kPath[] = {{"Path", T::String}};
constexpr ParamDesc kSeconds[] = {{"Seconds", T::I4}};

constexpr FuncDesc kMembers[] = {
    {1, "CreateObject", K::Method, kProgId, T::Dispatch},
    {2, "HTMLEncode", K::Method, kText, T::String},
    {3, "URLEncode", K::Method, kText, T::String},
    {4, "MapPath", K::Method, kPath, T::String},
    {5, "URLPathEncode", K::Method, kText, T::String},
    {6, "ScriptTimeout", K::PropertyGet, {}, T::I4},
    {6, "ScriptTimeout", K::PropertyPut, kSeconds, T::Empty},
    {7, "Execute", K::Method, kPath, T::Empty},
    {8, "Transfer", K::Method, kPath, T::Empty},
    {9, "GetLastError", K::Method, {}, T::Dispatch},
};

constexpr InterfaceDesc kInterface{"IServer", IID_IServer, kHostInterfaceFlags, kMembers};

const InterfaceDesc& Server::interface_desc() { return kInterface; }
std::span<const Thunk> Server::thunks() {
  static constexpr Thunk kThunks[] = {thunk_of<&IServer::CreateObject>, thunk_of<&IServer::HTMLEncode>,
                                      thunk_of<&IServer::URLEncode>, thunk_of<&IServer::MapPath>,
                                      thunk_of<&IServer::URLPathEncode>, thunk_of<&IServer::get_ScriptTimeout>,
                                      thunk_of<&IServer::put_ScriptTimeout>, thunk_of<&IServer::Execute>,
                                      thunk_of<&IServer::Transfer>, thunk_of<&IServer::GetLastError>};
  static_assert(std::size(kThunks) == std::size(kMembers));
  return kThunks;
}

}  // namespace

ComPtr<IDispatch> create_page_object(ServerState& state, StringView prog_id) {
  // The host's own classes have no page hooks to look for (the calendar alone makes eight
  // dictionaries a page).
  if (ComPtr<IDispatch> own = create_own_object(prog_id)) return own;
  ComPtr<IDispatch> object;
  try {
    object = create_host_object(prog_id, state.settings.objects);
  } catch (const AutomationError& e) {
    if (!e.source().empty()) throw;
    throw AutomationError(e.number(), u"Server.CreateObject", e.description());
  }
  if (!state.scripting_context) return object;
  DispId on_start = DISPID_UNKNOWN;
  if (succeeded(object->GetIDsOfNames(u"OnStartPage", &on_start))) {
    Variant context[] = {Variant::object(state.scripting_context)};
    invoke_without_result(object.get(), on_start, kMethod, context);
  }
  if (has_member(object.get(), u"OnEndPage")) state.bound_objects.push_back(object);
  return object;
}

ComPtr<IDispatch> new_server(std::shared_ptr<ServerState> state) {
  return ComPtr<IDispatch>::adopt(new Server(std::move(state)));
}

}  // namespace tavrelle::host::internal
