#include "platform/binding/invoke.h"

#include <memory>
#include <new>
#include <vector>

#include "platform/automation/error.h"
#include "platform/binding/variant_buffer.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle {
namespace {

// The member a call means. Scripts that cannot tell a method from a property get pass both flags.
const FuncDesc* select_member(const InterfaceDesc& desc, DispId id, std::uint16_t flags) {
  if (flags & (kPropertyPut | kPropertyPutRef)) return desc.find(id, MemberKind::PropertyPut);
  const FuncDesc* f = nullptr;
  if (flags & kMethod) f = desc.find(id, MemberKind::Method);
  if (!f && (flags & kPropertyGet)) f = desc.find(id, MemberKind::PropertyGet);
  // A method without arguments may be read like a property, as automation allows.
  if (!f && (flags & kPropertyGet)) f = desc.find(id, MemberKind::Method);
  return f;
}

// The argument slot of one declared parameter. A by-value argument that already has the declared
// type is not copied: the slot refers to the caller's variant, which the member sees only through a
// const reference (by-value parameters are `const String&`, `const Variant&` or plain values).
Variant make_slot(const ParamDesc& p, Variant& arg) {
  if (p.by_ref) {
    if (p.type == VarType::Variant) return arg.is_ref() ? Variant::ref(arg.target()) : arg.value();
    return change_type(arg.target(), p.type);
  }
  if (p.type == VarType::Variant || arg.type() == p.type) return Variant::ref(arg.target());
  return change_type(arg.target(), p.type);
}

}  // namespace

namespace detail {

// The report names the member and the counts it takes, so that "Wrong number of arguments" says
// which call was wrong and how.
HResult bad_param_count(const FuncDesc& f, std::size_t given, ExceptionInfo* excep) {
  if (!excep) return DISP_E_BADPARAMCOUNT;
  std::size_t required = 0;
  for (const ParamDesc& p : f.params)
    if (!p.optional) ++required;
  const std::size_t most = f.params.size();
  std::string takes;
  if (required == most)
    takes = (most == 0 ? std::string("no") : std::to_string(most)) + (most == 1 ? " argument" : " arguments");
  else
    takes = std::to_string(required) + " to " + std::to_string(most) + " arguments";
  const std::string text = ": '" + std::string(f.name) + "' takes " + takes + ", " +
                           (given == 0 ? std::string("none") : std::to_string(given)) + " given";
  *excep = ExceptionInfo{};
  excep->scode = DISP_E_BADPARAMCOUNT;
  excep->description = String(standard_description(DISP_E_BADPARAMCOUNT)) + utf16(text);
  return DISP_E_EXCEPTION;
}

// Each slot is built in place from the value made for it, so a call moves no variant into its slots.
HResult call_with_slots(const FuncDesc* f, Thunk thunk, void* self, std::span<Variant> args, Variant* result,
                        ExceptionInfo* excep, std::uint32_t* arg_err) {
  const std::size_t declared = f->params.size();
  const bool has_result = f->result != VarType::Empty;

  VariantBuffer buffer(declared + (has_result ? 1 : 0));

  bool typed_ref_given = false;
  for (std::size_t i = 0; i < declared; ++i) {
    const ParamDesc& p = f->params[i];
    try {
      if (i < args.size()) {
        buffer.add_made([&] { return make_slot(p, args[i]); });
        typed_ref_given |= p.by_ref && p.type != VarType::Variant && args[i].is_ref();
      } else if (p.optional) {
        // Defaults are texts; a variant parameter receives the text itself.
        const VarType default_type = p.type == VarType::Variant ? VarType::String : p.type;
        buffer.add_made([&] { return p.has_default ? change_type(Variant::string(p.default_text), default_type) : Variant(); });
      } else {
        return bad_param_count(*f, args.size(), excep);
      }
    } catch (const AutomationError& e) {
      if (arg_err) *arg_err = static_cast<std::uint32_t>(i);
      return e.number();
    }
  }
  if (has_result) buffer.add_made([] { return Variant(); }).set_type(f->result);
  std::span<Variant> slots = buffer.items();

  // Typed by-reference parameters get a converted copy; remember it to tell whether the member wrote.
  std::vector<std::pair<std::size_t, Variant>> typed_refs;
  if (typed_ref_given)
    for (std::size_t i = 0; i < args.size(); ++i)
      if (f->params[i].by_ref && f->params[i].type != VarType::Variant && args[i].is_ref())
        typed_refs.emplace_back(i, slots[i]);

  HResult hr = thunk(self, slots);
  // Written back also when the member fails: a few members change a by-reference argument before
  // they refuse the call, and the caller sees that change.
  for (auto& [i, before] : typed_refs)
    if (!slots[i].same_as(before)) args[i].target() = slots[i].value();
  if (failed(hr)) {
    fill_exception(hr, excep);
    return DISP_E_EXCEPTION;
  }
  if (result) {
    if (has_result) *result = std::move(slots[declared]);
    else result->set_type(VarType::Empty);
  }
  return S_OK;
}

}  // namespace detail

namespace {

// Calls `f`, a member of `desc` (null when the call means no member).
HResult call_member(const InterfaceDesc& desc, const FuncDesc* f, std::span<const Thunk> thunks, void* self,
                    std::span<Variant> args, Variant* result, ExceptionInfo* excep, std::uint32_t* arg_err) {
  if (!f) return DISP_E_MEMBERNOTFOUND;
  return detail::call_member(*f, thunks[static_cast<std::size_t>(f - desc.members.data())], self, args, result, excep,
                             arg_err);
}

}  // namespace

HResult invoke_described(const MemberTable& members, std::span<const Thunk> thunks, void* self, DispId id,
                         std::uint16_t flags, std::span<Variant> args, Variant* result, ExceptionInfo* excep,
                         std::uint32_t* arg_err) {
  return call_member(members.desc(), members.select(id, flags), thunks, self, args, result, excep, arg_err);
}

HResult invoke_described(const InterfaceDesc& desc, std::span<const Thunk> thunks, void* self, DispId id,
                         std::uint16_t flags, std::span<Variant> args, Variant* result, ExceptionInfo* excep,
                         std::uint32_t* arg_err) {
  return call_member(desc, select_member(desc, id, flags), thunks, self, args, result, excep, arg_err);
}

}  // namespace tavrelle
