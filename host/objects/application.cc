// The Application object: the site's values and its lock, as ApplicationState has them.
#include "host/objects/internal/session_interfaces.h"
#include "host/objects/session.h"
#include "platform/automation/error.h"

namespace tavrelle::host {
namespace {

using internal::IApplication;

class Application final : public internal::StateValuesObject<Application, IApplication> {
 public:
  explicit Application(std::shared_ptr<ApplicationState> state)
      : StateValuesObject(state, u"Application.Contents", u"Application.StaticObjects"), state_(std::move(state)) {}

  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult Lock() override {
    return catch_at_boundary([&] { state_->lock(); });
  }
  HResult Unlock() override {
    return catch_at_boundary([&] { state_->unlock(); });
  }

 private:
  std::shared_ptr<ApplicationState> state_;
};

using K = MemberKind;
using T = VarType;

constexpr FuncDesc kOwnMembers[] = {
    {3, "Lock", K::Method, {}, T::Empty},
    {4, "Unlock", K::Method, {}, T::Empty},
};
constexpr auto kMembers = internal::state_members(kOwnMembers);

constexpr InterfaceDesc kInterface{"IApplicationObject", internal::IID_IApplication, internal::kHostInterfaceFlags,
                                   kMembers};

const InterfaceDesc& Application::interface_desc() { return kInterface; }
std::span<const Thunk> Application::thunks() {
  static constexpr auto kThunks =
      internal::state_thunks<IApplication>({thunk_of<&IApplication::Lock>, thunk_of<&IApplication::Unlock>});
  static_assert(std::size(kThunks) == std::size(kMembers));
  return kThunks;
}

}  // namespace

ComPtr<IDispatch> new_application_object(std::shared_ptr<ApplicationState> application) {
  return ComPtr<IDispatch>::adopt(new Application(std::move(application)));
}

}  // namespace tavrelle::host
