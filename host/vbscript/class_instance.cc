#include "host/vbscript/class_instance.h"

#include "host/vbscript/interpreter_link.h"
#include "platform/automation/error.h"
#include "platform/services/case_fold.h"

namespace tavrelle::vbscript {

ClassInstance::ClassInstance(const ClassDecl& decl, std::shared_ptr<RunLink> link)
    : decl_(decl), link_(std::move(link)), fields_(static_cast<std::size_t>(decl.field_count)) {
  desc_.name = decl.type_name;
  desc_.flags = TYPEFLAG_FDISPATCHABLE;
}

std::uint32_t ClassInstance::Release() {
  if (refs_ == 1 && !terminating_ && link_->run) {
    // Class_Terminate runs while the object is still whole; it may take references of its own.
    terminating_ = true;
    ++refs_;  // held while Class_Terminate runs, whose own references come and go
    run_terminate(*link_->run, *this);
    --refs_;
  }
  const std::uint32_t left = --refs_;
  if (left == 0) {
    if (link_->run) forget_instance(*link_->run, *this);
    delete this;
  }
  return left;
}

HResult ClassInstance::GetTypeInfo(std::uint32_t, const InterfaceDesc** out) {
  *out = &desc_;
  return S_OK;
}

HResult ClassInstance::GetIDsOfNames(StringView name, DispId* out) {
  const std::int32_t m = decl_.find(name);
  if (m < 0 || !decl_.members[static_cast<std::size_t>(m)].is_public) {
    *out = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  *out = m + 1;
  return S_OK;
}

HResult ClassInstance::Invoke(DispId id, std::uint16_t flags, std::span<Variant> args, Variant* result,
                              ExceptionInfo* excep, std::uint32_t*) {
  const std::int32_t member = id == DISPID_VALUE ? decl_.default_member : id - 1;
  if (member < 0 || static_cast<std::size_t>(member) >= decl_.members.size()) return DISP_E_MEMBERNOTFOUND;
  return invoke_body(excep, [&] {
    if (!link_->run) throw AutomationError(E_UNEXPECTED);
    Variant out = run_member(*link_->run, *this, member, flags, args);
    if (result) *result = std::move(out);
  });
}

}  // namespace tavrelle::vbscript
