#include "host/pages/two_languages.h"

#include "platform/automation/plain_dispatch.h"

namespace tavrelle::pages {

namespace {

// The page-level names of a program, as the other program sees them: the program's own object once
// it has published it, none before it starts or after it ends.
class ProgramNames final : public PlainDispatch {
 public:
  void set(IDispatch* names) { names_ = ComPtr<IDispatch>(names); }

  HResult GetIDsOfNames(StringView name, DispId* out) override {
    if (names_) return names_->GetIDsOfNames(name, out);
    *out = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HResult Invoke(DispId id, std::uint16_t flags, std::span<Variant> args, Variant* result, ExceptionInfo* excep,
                 std::uint32_t* arg_err) override {
    if (!names_) return DISP_E_MEMBERNOTFOUND;
    ComPtr<IDispatch> hold = names_;  // the call may end the program
    return hold->Invoke(id, flags, args, result, excep, arg_err);
  }

 private:
  ComPtr<IDispatch> names_;
};

}  // namespace

std::optional<ScriptFailure> run_page_programs(const std::shared_ptr<const CompiledPage>& page, const PageScope& scope,
                                               const PageLimits& limits) {
  const std::shared_ptr<const CompiledPage>& first = page->other_program;
  if (!first) return page->language->run(page, scope, limits);
  // The innermost error that left a call from one program into the other: where it was raised.
  std::optional<ScriptFailure> crossed;
  auto note_crossing = [&](const ScriptFailure& f) {
    if (!crossed || crossed->number != f.number) crossed = f;
  };
  auto first_names = ComPtr<ProgramNames>::adopt(new ProgramNames);
  auto page_names = ComPtr<ProgramNames>::adopt(new ProgramNames);
  PageScope page_scope = scope;
  page_scope.other_globals = first_names.get();
  page_scope.publish_globals = [&](IDispatch* names) { page_names->set(names); };
  page_scope.then = nullptr;
  page_scope.error_left_call = note_crossing;
  PageScope first_scope = scope;
  first_scope.other_globals = page_names.get();
  first_scope.publish_globals = [&](IDispatch* names) { first_names->set(names); };
  first_scope.error_left_call = note_crossing;
  first_scope.then = [&]() -> std::optional<ScriptFailure> {
    if (scope.ended && scope.ended()) return std::nullopt;
    std::optional<ScriptFailure> failure = page->language->run(page, page_scope, limits);
    page_names->set(nullptr);
    return failure;
  };
  std::optional<ScriptFailure> failure = first->language->run(first, first_scope, limits);
  first_names->set(nullptr);
  page_names->set(nullptr);
  if (failure && crossed && crossed->number == failure->number && crossed->where.line > 0) failure->where = crossed->where;
  return failure;
}

}  // namespace tavrelle::pages
