// The scripting context handed to OnStartPage: the page's request, response and server objects.
#include "host/objects/internal/host_interfaces.h"
#include "host/objects/internal/page_objects.h"

namespace tavrelle::host::internal {
namespace {

class ScriptingContext final : public HostObject<ScriptingContext, IScriptingContext> {
 public:
  ScriptingContext(ComPtr<IDispatch> request, ComPtr<IDispatch> response, ComPtr<IDispatch> server)
      : request_(std::move(request)), response_(std::move(response)), server_(std::move(server)) {}

  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult get_Request(Variant* result) override { return give(request_, result); }
  HResult get_Response(Variant* result) override { return give(response_, result); }
  HResult get_Server(Variant* result) override { return give(server_, result); }

 private:
  static HResult give(const ComPtr<IDispatch>& object, Variant* result) {
    *result = Variant::object(object);
    return S_OK;
  }

  ComPtr<IDispatch> request_;
  ComPtr<IDispatch> response_;
  ComPtr<IDispatch> server_;
};

using K = MemberKind;
using T = VarType;

constexpr FuncDesc kMembers[] = {
    {1, "Request", K::PropertyGet, {}, T::Dispatch},
    {2, "Response", K::PropertyGet, {}, T::Dispatch},
    {3, "Server", K::PropertyGet, {}, T::Dispatch},
};

constexpr InterfaceDesc kInterface{"IScriptingContext", IID_IScriptingContext, kHostInterfaceFlags, kMembers};

const InterfaceDesc& ScriptingContext::interface_desc() { return kInterface; }
std::span<const Thunk> ScriptingContext::thunks() {
  static constexpr Thunk kThunks[] = {thunk_of<&IScriptingContext::get_Request>,
                                      thunk_of<&IScriptingContext::get_Response>,
                                      thunk_of<&IScriptingContext::get_Server>};
  static_assert(std::size(kThunks) == std::size(kMembers));
  return kThunks;
}

}  // namespace

ComPtr<IDispatch> new_scripting_context(ComPtr<IDispatch> request, ComPtr<IDispatch> response,
                                        ComPtr<IDispatch> server) {
  return ComPtr<IDispatch>::adopt(new ScriptingContext(std::move(request), std::move(response), std::move(server)));
}

}  // namespace tavrelle::host::internal
