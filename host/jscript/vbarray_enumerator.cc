#include "host/jscript/vbarray_enumerator.h"

#include <memory>
#include <vector>

#include "host/jscript/jscript_library.h"
#include "host/jscript/script_binding.h"
#include "host/jscript/value_conversion.h"
#include "platform/automation/enumeration.h"
#include "platform/automation/safe_array.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::jscript {
namespace {

// Hidden keys of the objects made here: the automation value (a Variant the object owns) and the
// state of an Enumerator.
constexpr const char* kValueKey = DUK_HIDDEN_SYMBOL("automation value");
constexpr const char* kEnumeratorKey = DUK_HIDDEN_SYMBOL("enumerator");
// Heap stash entries: the prototypes of VBArray objects, Enumerator objects and getVarDate values.
constexpr const char* kVBArrayPrototypeKey = "tavrelle.VBArray.prototype";
constexpr const char* kEnumeratorPrototypeKey = "tavrelle.Enumerator.prototype";
constexpr const char* kVarDatePrototypeKey = "tavrelle.varDate.prototype";

[[noreturn]] void raise_error(duk_context* ctx, HResult number) { raise_automation_error(ctx, AutomationError(number)); }

// Finalizer of an object that owns a C++ value under `Key`.
template <const char* const& Key, class T>
duk_ret_t delete_owned(duk_context* ctx) {
  duk_get_prop_string(ctx, 0, Key);
  delete static_cast<T*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  duk_push_pointer(ctx, nullptr);
  duk_put_prop_string(ctx, 0, Key);
  return 0;
}

// Pushes an object that owns `value` under `Key`, with the prototype kept in the stash under
// `prototype_key` (none when null).
template <const char* const& Key, class T>
void push_owner(duk_context* ctx, std::unique_ptr<T> value, const char* prototype_key) {
  duk_push_bare_object(ctx);
  if (prototype_key) {
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, prototype_key);
    duk_remove(ctx, -2);
    duk_set_prototype(ctx, -2);
  }
  duk_push_c_function(ctx, delete_owned<Key, T>, 1);
  duk_set_finalizer(ctx, -2);
  duk_push_pointer(ctx, value.get());
  duk_put_prop_string(ctx, -2, Key);
  value.release();  // the finalizer owns it now
}

template <const char* const& Key, class T>
T* owned_at(duk_context* ctx, duk_idx_t idx) {
  if (!duk_is_object(ctx, idx)) return nullptr;
  duk_get_prop_string(ctx, idx, Key);
  auto* value = static_cast<T*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  return value;
}

// A whole-number argument as automation reads one (halves to even; text that reads as a number).
std::int32_t index_arg(duk_context* ctx, duk_idx_t idx) {
  try {
    return to_int32(to_variant(ctx, idx));
  } catch (const AutomationError& e) {
    raise_automation_error(ctx, e);
  }
}

// ---- VBArray ------------------------------------------------------------------------------------

const SafeArray& this_array(duk_context* ctx) {
  duk_push_this(ctx);
  const Variant* v = automation_value_at(ctx, -1);
  duk_pop(ctx);
  if (!v || !v->is_array()) raise_type_error(ctx, "VBArray expected");
  return v->as_array();
}

// The dimension argument of lbound and ubound: 1 when absent.
std::size_t dimension_arg(duk_context* ctx, const SafeArray& a) {
  const std::int32_t dim = duk_is_undefined(ctx, 0) ? 1 : index_arg(ctx, 0);
  if (dim < 1 || static_cast<std::size_t>(dim) > a.dimensions()) raise_error(ctx, CTL_E_SUBSCRIPTOUTOFRANGE);
  return static_cast<std::size_t>(dim);
}

duk_ret_t vbarray_new(duk_context* ctx) {
  const Variant* v = automation_value_at(ctx, 0);
  if (!v || !v->is_array()) raise_type_error(ctx, "VBArray expected");
  push_owner<kValueKey>(ctx, std::make_unique<Variant>(*v), kVBArrayPrototypeKey);
  return 1;
}

duk_ret_t vbarray_dimensions(duk_context* ctx) {
  duk_push_uint(ctx, static_cast<duk_uint_t>(this_array(ctx).dimensions()));
  return 1;
}

duk_ret_t vbarray_lbound(duk_context* ctx) {
  const SafeArray& a = this_array(ctx);
  duk_push_int(ctx, a.lower_bound(dimension_arg(ctx, a)));
  return 1;
}

duk_ret_t vbarray_ubound(duk_context* ctx) {
  const SafeArray& a = this_array(ctx);
  duk_push_int(ctx, a.upper_bound(dimension_arg(ctx, a)));
  return 1;
}

duk_ret_t vbarray_get_item(duk_context* ctx) {
  const SafeArray& a = this_array(ctx);
  std::vector<std::int32_t> index(static_cast<std::size_t>(duk_get_top(ctx)));
  for (std::size_t i = 0; i < index.size(); ++i) index[i] = index_arg(ctx, static_cast<duk_idx_t>(i));
  const Variant* element = a.at(index);
  if (!element) raise_error(ctx, CTL_E_SUBSCRIPTOUTOFRANGE);
  push_variant(ctx, *element);
  return 1;
}

duk_ret_t vbarray_to_array(duk_context* ctx) {
  const SafeArray& a = this_array(ctx);
  duk_push_array(ctx);
  duk_uarridx_t i = 0;
  for (const Variant& element : a.elements()) {
    push_variant(ctx, element);
    duk_put_prop_index(ctx, -2, i++);
  }
  return 1;
}

// ---- Enumerator ---------------------------------------------------------------------------------

struct EnumeratorState {
  ComPtr<IEnumVariant> items;  // none for an Enumerator made without a collection
  Variant current;
  bool at_end = true;

  void fetch() {
    at_end = !items || !next_item(*items, current);
    if (at_end) current = Variant();
  }
};

EnumeratorState& this_enumerator(duk_context* ctx) {
  duk_push_this(ctx);
  EnumeratorState* state = owned_at<kEnumeratorKey, EnumeratorState>(ctx, -1);
  duk_pop(ctx);
  if (!state) raise_type_error(ctx, "Enumerator expected");
  return *state;
}

duk_ret_t enumerator_new(duk_context* ctx) {
  auto state = std::make_unique<EnumeratorState>();
  if (!duk_is_undefined(ctx, 0)) {
    const Variant collection = to_variant(ctx, 0);
    try {
      if (collection.is_array()) {
        const std::span<const Variant> elements = collection.as_array().elements();
        state->items = list_enumerator({elements.begin(), elements.end()}).query<IEnumVariant>(IID_IEnumVARIANT);
      } else if (collection.is_object()) {
        state->items = enumerator_of(collection.as_object());
      } else {
        throw AutomationError(CTL_E_NOTCOLLECTION);
      }
      state->fetch();
    } catch (const AutomationError& e) {
      raise_automation_error(ctx, e);
    }
  }
  push_owner<kEnumeratorKey>(ctx, std::move(state), kEnumeratorPrototypeKey);
  return 1;
}

duk_ret_t enumerator_at_end(duk_context* ctx) {
  duk_push_boolean(ctx, this_enumerator(ctx).at_end);
  return 1;
}

duk_ret_t enumerator_item(duk_context* ctx) {
  const EnumeratorState& state = this_enumerator(ctx);
  if (state.at_end) return 0;
  push_variant(ctx, state.current);
  return 1;
}

// Moves on (moveNext) or back to the first item (moveFirst).
template <bool FromFirst>
duk_ret_t enumerator_move(duk_context* ctx) {
  EnumeratorState& state = this_enumerator(ctx);
  try {
    if (FromFirst && state.items) {
      if (const HResult hr = state.items->Reset(); failed(hr)) throw AutomationError(hr);
    }
    if (FromFirst || !state.at_end) state.fetch();
  } catch (const AutomationError& e) {
    raise_automation_error(ctx, e);
  }
  return 0;
}

// ---- getVarDate ---------------------------------------------------------------------------------

duk_ret_t date_get_var_date(duk_context* ctx) {
  duk_push_this(ctx);
  Variant date = to_variant(ctx, -1);  // a Date as an automation date; an invalid one raises
  if (date.type() != VarType::Date) raise_type_error(ctx, "Date expected");
  push_automation_value(ctx, date);
  return 1;
}

// toString and valueOf of a getVarDate value: its text under the server locale.
duk_ret_t var_date_text(duk_context* ctx) {
  duk_push_this(ctx);
  const Variant* v = automation_value_at(ctx, -1);
  duk_pop(ctx);
  if (!v) raise_type_error(ctx, "Date expected");
  push_string16(ctx, date_to_text(v->as_date()));
  return 1;
}

// ---- installing ---------------------------------------------------------------------------------

struct Method {
  const char* name;
  duk_c_function call;
  duk_idx_t args;
};

// Pushes an object with `methods` and keeps it in the stash under `key`.
void push_prototype(duk_context* ctx, const char* key, std::initializer_list<Method> methods) {
  duk_push_object(ctx);
  for (const Method& m : methods) put_method(ctx, -1, m.name, m.call, m.args);
  duk_push_heap_stash(ctx);
  duk_dup(ctx, -2);
  duk_put_prop_string(ctx, -2, key);
  duk_pop(ctx);
}

// A global constructor `name` with the prototype kept under `key`.
void install_constructor(duk_context* ctx, const char* name, duk_c_function construct, const char* key,
                         std::initializer_list<Method> methods) {
  duk_push_c_function(ctx, construct, 1);
  push_prototype(ctx, key, methods);
  duk_dup(ctx, -2);
  put_builtin(ctx, -2, "constructor");
  put_builtin(ctx, -2, "prototype");
  duk_push_global_object(ctx);
  duk_insert(ctx, -2);
  put_builtin(ctx, -2, name);
  duk_pop(ctx);
}

}  // namespace

void install_vbarray_enumerator(duk_context* ctx) {
  install_constructor(ctx, "VBArray", vbarray_new, kVBArrayPrototypeKey,
                      {{"dimensions", vbarray_dimensions, 0},
                       {"lbound", vbarray_lbound, 1},
                       {"ubound", vbarray_ubound, 1},
                       {"getItem", vbarray_get_item, DUK_VARARGS},
                       {"toArray", vbarray_to_array, 0}});
  install_constructor(ctx, "Enumerator", enumerator_new, kEnumeratorPrototypeKey,
                      {{"atEnd", enumerator_at_end, 0},
                       {"item", enumerator_item, 0},
                       {"moveNext", enumerator_move<false>, 0},
                       {"moveFirst", enumerator_move<true>, 0}});
  push_prototype(ctx, kVarDatePrototypeKey, {{"toString", var_date_text, 0}, {"valueOf", var_date_text, 0}});
  duk_pop(ctx);
  duk_get_global_string(ctx, "Date");
  duk_get_prop_string(ctx, -1, "prototype");
  put_method(ctx, -1, "getVarDate", date_get_var_date, 0);
  duk_pop_2(ctx);
}

void push_automation_value(duk_context* ctx, const Variant& v) {
  push_owner<kValueKey>(ctx, std::make_unique<Variant>(v.value()),
                        v.type() == VarType::Date ? kVarDatePrototypeKey : nullptr);
}

const Variant* automation_value_at(duk_context* ctx, duk_idx_t idx) {
  return owned_at<kValueKey, Variant>(ctx, idx);
}

}  // namespace tavrelle::jscript
