#pragma once
// An instance of a VBScript class: an IDispatch, so that components, TypeName and other pages'
// objects see it as any automation object. Its member ids are the class's member indexes + 1 (0 is
// the default member); only public members are found by name from outside.
#include <atomic>
#include <memory>
#include <vector>

#include "host/vbscript/script_object.h"
#include "host/vbscript/syntax_tree.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/type_info.h"

namespace tavrelle::vbscript {

class Interpreter;

// The run an instance belongs to; cleared when the run ends, after which calls fail.
struct RunLink {
  Interpreter* run = nullptr;
};

class ClassInstance final : public ScriptObject {
 public:
  ClassInstance(const ClassDecl& decl, std::shared_ptr<RunLink> link);

  const ClassDecl& decl() const { return decl_; }
  std::vector<Variant>& fields() { return fields_; }
  // The instance goes without its Class_Terminate (a cycle broken at the end of the run).
  void end_without_terminate() { terminating_ = true; }

  std::uint32_t Release() override;
  HResult GetTypeInfo(std::uint32_t index, const InterfaceDesc** out) override;
  HResult GetIDsOfNames(StringView name, DispId* out) override;
  HResult Invoke(DispId id, std::uint16_t flags, std::span<Variant> args, Variant* result, ExceptionInfo* excep,
                 std::uint32_t* arg_err) override;

 private:
  const ClassDecl& decl_;
  std::shared_ptr<RunLink> link_;
  std::vector<Variant> fields_;
  InterfaceDesc desc_;
  bool terminating_ = false;
};

}  // namespace tavrelle::vbscript
