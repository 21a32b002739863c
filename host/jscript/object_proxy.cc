// The object model of automation objects in scripts: each object is a Proxy over a native function
// (its target), whose traps read, assign and test the object's members by name; the target answers
// calls of the object itself.
#include "host/jscript/object_proxy.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "host/jscript/call_assignment.h"
#include "host/jscript/page_writers.h"
#include "host/jscript/value_conversion.h"
#include "platform/binding/variant_buffer.h"

// Added to the engine's source (duktape_additions.cc.in): reads an own data property as a pointer or
// a number; sets one, or the finalizer, without looking through the object's prototypes.
void* tavrelle_own_pointer(duk_context* ctx, duk_idx_t idx, void* key);
duk_bool_t tavrelle_own_number(duk_context* ctx, duk_idx_t idx, void* key, duk_double_t* out);
void tavrelle_set_own(duk_context* ctx, duk_idx_t idx, void* key, duk_bool_t finalizer);
// Also added: room made at once for `more` further properties of the object at `idx`.
void tavrelle_reserve_properties(duk_context* ctx, duk_idx_t idx, duk_uint32_t more);
// Also added: those properties of the function now running.
void* tavrelle_current_own_pointer(duk_context* ctx, void* key);
duk_bool_t tavrelle_current_own_number(duk_context* ctx, void* key, duk_double_t* out);
// The function behind the objects' Proxies, which `typeof` reads as "object" (set once).
extern duk_c_function tavrelle_host_object_call;
// The handler's get and set traps, and the functions the engine runs in their place with the trap's
// arguments already on the stack from `target` on (duktape_proxy_traps.c.in; set once).
extern duk_c_function tavrelle_host_get_trap;
extern duk_ret_t (*tavrelle_host_get)(duk_context* ctx, duk_idx_t target);
extern duk_c_function tavrelle_host_set_trap;
extern duk_ret_t (*tavrelle_host_set)(duk_context* ctx, duk_idx_t target);
// The object and key of the property the engine is reading for a call (duktape_proxy_traps.c.in).
extern thread_local void* tavrelle_call_target;
extern thread_local void* tavrelle_call_key;

namespace tavrelle::jscript {

struct Member {
  DispId id = DISPID_UNKNOWN;
  const FuncDesc* method = nullptr;
  const FuncDesc* get = nullptr;
  const FuncDesc* put = nullptr;
  bool typed = false;
};

namespace {

// Hidden keys; the Proxy passes them to its target, so they read the same through both.
constexpr const char* kBoundKey = DUK_HIDDEN_SYMBOL("bound");
constexpr const char* kIdKey = DUK_HIDDEN_SYMBOL("id");
constexpr const char* kTargetKey = DUK_HIDDEN_SYMBOL("target");
constexpr const char* kOwnerKey = DUK_HIDDEN_SYMBOL("owner");
// Heap stash entries.
constexpr const char* kHandlerKey = "tavrelle.handler";
constexpr const char* kWrappersKey = "tavrelle.wrappers";
constexpr const char* kToStringKey = "tavrelle.toString";
constexpr const char* kValueOfKey = "tavrelle.valueOf";
constexpr const char* kFinalizerKey = "tavrelle.finalizer";
constexpr const char* kAssignKey = "tavrelle.assign";
// Of the object an assignment to a call makes: what was called, and the call's arguments.
constexpr const char* kAssignCalleeKey = DUK_HIDDEN_SYMBOL("callee");
constexpr const char* kAssignArgsKey = DUK_HIDDEN_SYMBOL("args");

// ---- keys ---------------------------------------------------------------------------------------

// The binding's own keys are read straight from the property table of the objects the binding made
// (or of a Proxy's target). Scripts cannot name these keys, so no other object has them, not even
// through its prototypes.
//
// obj[key] = the value at the top (popped).
void put_by_key(duk_context* ctx, duk_idx_t obj, void* key) { tavrelle_set_own(ctx, obj, key, false); }

// Keeps the value at `idx` alive until the page ends (its heap pointer is remembered meanwhile).
void keep_for_page(duk_context* ctx, duk_idx_t idx) {
  HeapState& state = heap_state(ctx);
  idx = duk_normalize_index(ctx, idx);
  duk_push_heapptr(ctx, state.page_keep);
  duk_dup(ctx, idx);
  duk_put_prop_index(ctx, -2, state.page_keep_count++);
  duk_pop(ctx);
}

BoundObject& live(duk_context* ctx, BoundObject* b) {
  if (!b || !b->obj) raise(ctx, kObjectReleased, u"", u"The object belongs to a page that has ended");
  return *b;
}

BoundObject& live_bound(duk_context* ctx, duk_idx_t idx) { return live(ctx, bound_at(ctx, idx)); }

// The object and member id of a member function at `idx`: its owner is the object of its target,
// which the function keeps alive.
BoundObject& member_owner(duk_context* ctx, duk_idx_t idx, DispId& id) {
  const HeapState& state = heap_state(ctx);
  double number = DISPID_UNKNOWN;
  tavrelle_own_number(ctx, idx, state.key_id, &number);
  id = static_cast<DispId>(number);
  return live(ctx, static_cast<BoundObject*>(tavrelle_own_pointer(ctx, idx, state.key_owner)));
}

// ---- members ------------------------------------------------------------------------------------

std::size_t required_params(const FuncDesc* f) {
  std::size_t n = 0;
  for (const ParamDesc& p : f->params)
    if (!p.optional) ++n;
  return n;
}

Member describe_uncached(const InterfaceDesc* desc, DispId id) {
  Member m;
  m.id = id;
  if (desc) {
    m.method = desc->find(id, MemberKind::Method);
    m.get = desc->find(id, MemberKind::PropertyGet);
    m.put = desc->find(id, MemberKind::PropertyPut);
    m.typed = m.method || m.get || m.put;
  }
  return m;
}

// Type descriptions are constant data: what a name or an id means in one is worked out once per
// thread and remembered.
struct DescriptionCache {
  struct NameKey {
    const InterfaceDesc* desc;
    std::string name;
  };
  // Looked up by a view of the name, so that a lookup copies nothing.
  struct NameView {
    const InterfaceDesc* desc;
    std::string_view name;
  };
  // Member names are short: FNV-1a over their bytes, inline, costs less than the library's hash.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(const NameView& k) const {
      std::uint64_t h = 0xCBF29CE484222325ull ^ reinterpret_cast<std::uintptr_t>(k.desc);
      for (const char c : k.name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
      return static_cast<std::size_t>(h);
    }
    std::size_t operator()(const NameKey& k) const { return (*this)(NameView{k.desc, k.name}); }
  };
  struct NameEqual {
    using is_transparent = void;
    static NameView view(const NameKey& k) { return {k.desc, k.name}; }
    static NameView view(const NameView& k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return view(a).desc == view(b).desc && view(a).name == view(b).name;
    }
  };
  struct IdHash {
    std::size_t operator()(const std::pair<const InterfaceDesc*, DispId>& k) const {
      return std::hash<const void*>()(k.first) ^ (static_cast<std::size_t>(k.second) * 0x9E3779B97F4A7C15ull);
    }
  };
  // By name: the member itself, so that reading a name costs one lookup. A name the description
  // lacks maps to no member.
  std::unordered_map<NameKey, Member, NameHash, NameEqual> names;
  std::unordered_map<std::pair<const InterfaceDesc*, DispId>, Member, IdHash> members;
};
thread_local DescriptionCache t_descriptions;

// The entry stays where it is for the thread's life (the table's nodes do not move).
const Member& described(const InterfaceDesc* desc, DispId id) {
  auto [it, added] = t_descriptions.members.try_emplace({desc, id});
  if (added) it->second = describe_uncached(desc, id);
  return it->second;
}

Member describe(const BoundObject& b, DispId id) {
  if (!b.desc) return describe_uncached(nullptr, id);
  return described(b.desc, id);
}

// The default member, which calls of the object itself use: remembered on the object.
Member default_member(BoundObject& b) {
  if (!b.desc) return describe_uncached(nullptr, DISPID_VALUE);
  if (!b.default_member) b.default_member = &described(b.desc, DISPID_VALUE);
  return *b.default_member;
}

// The member a script name means; id DISPID_UNKNOWN when the object does not know it.
// A name the description lacks is asked of the object on every use: its answer may be its own.
Member find_member(const BoundObject& b, std::string_view name) {
  if (b.desc) {
    auto it = t_descriptions.names.find(DescriptionCache::NameView{b.desc, name});
    if (it == t_descriptions.names.end()) {
      const DispId id = b.desc->id_of(utf16(name));
      it = t_descriptions.names.emplace(DescriptionCache::NameKey{b.desc, std::string(name)},
                                        id == DISPID_UNKNOWN ? Member{} : describe(b, id)).first;
    }
    if (it->second.id != DISPID_UNKNOWN) return it->second;
  }
  DispId id = DISPID_UNKNOWN;
  if (failed(b.obj->GetIDsOfNames(utf16(name), &id))) id = DISPID_UNKNOWN;
  return id == DISPID_UNKNOWN ? Member{} : describe(b, id);
}

// Script arguments from `first` to the top, with ByRef holders passed by reference.
struct CallArguments {
  VariantBuffer values;
  VariantBuffer held;  // the holders' values, referred to from `values`
  std::vector<std::pair<duk_idx_t, Variant*>> holders;  // stack index, its value in `held`

  CallArguments(duk_context* ctx, duk_idx_t first, duk_idx_t count)
      : values(static_cast<std::size_t>(count)), held(static_cast<std::size_t>(count)) {
    void* const byref = heap_state(ctx).byref;
    for (duk_idx_t i = first; i < first + count; ++i) {
      if (duk_is_object(ctx, i)) {
        if (is_instance(ctx, i, byref)) {
          duk_get_prop_string(ctx, i, "value");
          Variant& value = held.add(to_variant(ctx, -1));
          duk_pop(ctx);
          holders.emplace_back(i, &value);
          values.add(Variant::ref(value));
          continue;
        }
      }
      values.add(to_variant(ctx, i));
    }
  }

  // The members' outputs back into the holders.
  void write_back(duk_context* ctx) {
    for (auto [idx, value] : holders) {
      push_variant(ctx, *value);
      duk_put_prop_string(ctx, idx, "value");
    }
  }
};

// With TAVRELLE_CHECK_SCRIPT_STACK set (the tests set it), each call of an object must leave the value
// stack one higher than it found it (its result): a value left behind or taken away by the
// conversions stops the process at the call that did it, where it would otherwise go unseen.
void expect_stack_top(duk_context* ctx, duk_idx_t expected) {
  static const bool checked = std::getenv("TAVRELLE_CHECK_SCRIPT_STACK") != nullptr;
  if (!checked || duk_get_top(ctx) == expected) return;
  std::fprintf(stderr, "JScript binding: the value stack top is %ld after a call, %ld expected\n",
               static_cast<long>(duk_get_top(ctx)), static_cast<long>(expected));
  std::abort();
}

// Calls the object and pushes its result, or, when the call fails, the script error to throw. The
// by-reference outputs reach their holders also when the member fails: a member may change them
// before it reports its error. The object is called through its Invoke, so that a refusal comes back
// as a result code instead of an exception.
bool call_member(duk_context* ctx, BoundObject& b, const Member& m, std::uint16_t flags, duk_idx_t first, duk_idx_t count) {
  CallArguments args(ctx, first, count);
  Variant result;
  ExceptionInfo excep;
  HResult hr = S_OK;
  std::optional<CallFailure> failure =
      attempt([&] { hr = b.obj->Invoke(m.id, flags, args.values.items(), &result, &excep, nullptr); });
  if (!failure && failed(hr)) failure = call_failure(hr, excep);
  args.write_back(ctx);
  if (failure) {
    push_error(ctx, *failure);
    return false;
  }
  after_call(ctx);
  push_variant(ctx, result);
  return true;
}

// Calls the object and pushes the result. Arguments are the stack values from `first` on. A failure
// leaves the script error at the top and returns false: a native function of the binding returns
// TAVRELLE_RET_THROW_TOP then, and the engine throws the error once the function's frame is gone;
// each frame an exception passes costs the unwinder a lookup and more.
bool call_and_push_or_fail(duk_context* ctx, BoundObject& b, const Member& m, std::uint16_t flags, duk_idx_t first,
                           duk_idx_t count) {
  const duk_idx_t top = duk_get_top(ctx);
  check_stop(ctx);
  if (!call_member(ctx, b, m, flags, first, count)) return false;
  expect_stack_top(ctx, top + 1);
  return true;
}

// The same, throwing a failure from here, where nothing is left to destroy.
void call_and_push(duk_context* ctx, BoundObject& b, const Member& m, std::uint16_t flags, duk_idx_t first, duk_idx_t count) {
  if (!call_and_push_or_fail(ctx, b, m, flags, first, count)) throw_error(ctx);
}

// The flags of a call on a member with `count` arguments: a property that takes arguments is put when
// it is given one more than its get takes.
std::uint16_t call_flags(const Member& m, duk_idx_t count) {
  if (!m.typed) return kMethod | kPropertyGet;
  if (m.method) return kMethod;
  if (m.put && (!m.get || static_cast<std::size_t>(count) == m.get->params.size() + 1)) return kPropertyPut;
  return kPropertyGet;
}

// A member read as a function: `obj.Name(args)`. Its owner and member id are read off the function
// itself, as member_owner() reads them off one on the stack.
duk_ret_t member_call(duk_context* ctx) {
  const duk_idx_t count = duk_get_top(ctx);
  const HeapState& state = heap_state(ctx);
  double number = DISPID_UNKNOWN;
  tavrelle_current_own_number(ctx, state.key_id, &number);
  BoundObject& b = live(ctx, static_cast<BoundObject*>(tavrelle_current_own_pointer(ctx, state.key_owner)));
  const Member m = describe(b, static_cast<DispId>(number));
  const std::uint16_t flags = call_flags(m, count);
  if (!call_and_push_or_fail(ctx, b, m, flags, 0, count)) return TAVRELLE_RET_THROW_TOP;
  if (flags == kPropertyPut) return 0;
  return 1;
}

// The value of an object without a type description when a name is read and then used as a value
// (`obj.Count + 1`): its property get.
duk_ret_t member_value(duk_context* ctx) {
  duk_push_this(ctx);
  Member m;
  BoundObject& b = member_owner(ctx, -1, m.id);
  duk_pop(ctx);
  call_and_push(ctx, b, m, kPropertyGet, 0, 0);
  return 1;
}

duk_ret_t member_text(duk_context* ctx) {
  member_value(ctx);
  duk_to_string(ctx, -1);
  return 1;
}

// Pushes the function for a member of the object at `target`, made once per object and page. The
// function refers to its target (it may outlive the object's value), and the target not to it, so
// that no cycle waits for the garbage collector; the page's keep array holds it until the page ends.
void push_member_function(duk_context* ctx, duk_idx_t target, BoundObject& b, std::string_view name, const Member& m) {
  HeapState& state = heap_state(ctx);
  const auto cache_key = std::make_pair(static_cast<void*>(&b), m.id);
  if (auto known = state.members.find(cache_key); known != state.members.end()) {
    duk_push_heapptr(ctx, known->second);
    return;
  }
  duk_push_c_function(ctx, member_call, DUK_VARARGS);
  tavrelle_reserve_properties(ctx, -1, m.typed ? 4 : 6);
  // The function keeps the target alive: a member read off an object may outlive the object's value.
  duk_dup(ctx, target);
  put_by_key(ctx, -2, state.key_target);
  duk_push_int(ctx, m.id);
  put_by_key(ctx, -2, state.key_id);
  duk_push_pointer(ctx, &b);
  put_by_key(ctx, -2, state.key_owner);
  duk_push_string(ctx, "name");
  duk_push_lstring(ctx, name.data(), name.size());
  duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
  if (!m.typed) {
    // Without a description the script's use decides: a call, or a value.
    duk_push_c_function(ctx, member_value, 0);
    duk_put_prop_string(ctx, -2, "valueOf");
    duk_push_c_function(ctx, member_text, 0);
    duk_put_prop_string(ctx, -2, "toString");
  }
  keep_for_page(ctx, -1);
  state.members.emplace(cache_key, duk_get_heapptr(ctx, -1));
}

// Names the script machinery probes on any value; an object that lacks them answers undefined rather
// than an error.
bool is_probe_name(std::string_view name) {
  static const char* const kProbes[] = {"toJSON", "then", "constructor", "inspect", "prototype",
                                        "length", "name", "caller", "arguments", "__proto__"};
  for (const char* p : kProbes)
    if (name == p) return true;
  return false;
}

// ---- Proxy traps --------------------------------------------------------------------------------

// Whether the engine reads the key at `key` of the Proxy at `receiver` to call it: `obj.name(args)`.
// The mark is taken by the first trap that sees it.
bool read_for_call(duk_context* ctx, duk_idx_t key, duk_idx_t receiver) {
  const bool marked = tavrelle_call_target && tavrelle_call_target == duk_get_heapptr(ctx, receiver) &&
                      tavrelle_call_key == duk_get_heapptr(ctx, key);
  tavrelle_call_target = nullptr;
  return marked;
}

// get(target, key, receiver), with the target at `target` and the others after it. The engine runs it
// in place when a page reads a property of an object (duktape_proxy_traps.c.in), and as the
// handler's trap otherwise. Returns 0 for undefined or 1 with the value pushed, as a trap does.
duk_ret_t property_get(duk_context* ctx, duk_idx_t target) {
  const duk_idx_t key = target + 1;
  const bool for_call = read_for_call(ctx, key, target + 2);
  if (duk_is_symbol(ctx, key)) return 0;
  BoundObject& b = live_bound(ctx, target);
  const std::string_view name = key_view(ctx, key);
  if (name == kAssignMember) {
    duk_push_heapptr(ctx, heap_state(ctx).assign);
    return 1;
  }
  const Member m = find_member(b, name);
  if (m.id == DISPID_UNKNOWN) {
    if (name == "toString") {
      duk_push_heapptr(ctx, heap_state(ctx).to_string);
      return 1;
    }
    if (name == "valueOf") {
      duk_push_heapptr(ctx, heap_state(ctx).value_of);
      return 1;
    }
    if (is_probe_name(name)) return 0;
    raise(ctx, kNoSuchMember, utf16(name), u"Object doesn't support this property or method: " + utf16(name));
  }
  // A property: read now, unless it takes optional arguments and is read to be called with them
  // (`list.Item(1)`). A put-only property fails here with the object's own error.
  if (m.typed && !m.method && (!m.get || required_params(m.get) == 0) &&
      !(for_call && m.get && !m.get->params.empty())) {
    call_and_push(ctx, b, m, kPropertyGet, duk_get_top(ctx), 0);
    return 1;
  }
  push_member_function(ctx, target, b, name, m);
  return 1;
}

duk_ret_t trap_get(duk_context* ctx) { return property_get(ctx, 0); }

// set(target, key, value, receiver), at `target` and after it: run in place, or as the trap, as
// property_get() is.
duk_ret_t property_set(duk_context* ctx, duk_idx_t target) {
  const duk_idx_t key = target + 1;
  BoundObject& b = live_bound(ctx, target);
  if (duk_is_symbol(ctx, key)) raise(ctx, kNoSuchMember, u"", u"Object doesn't support this property or method");
  const std::string_view name = key_view(ctx, key);
  const Member m = find_member(b, name);
  if (m.id == DISPID_UNKNOWN)
    raise(ctx, kNoSuchMember, utf16(name), u"Object doesn't support this property or method: " + utf16(name));
  duk_dup(ctx, target + 2);
  call_and_push(ctx, b, m, kPropertyPut, duk_get_top_index(ctx), 1);
  duk_push_true(ctx);
  return 1;
}

duk_ret_t trap_set(duk_context* ctx) { return property_set(ctx, 0); }

// has(target, key)
duk_ret_t trap_has(duk_context* ctx) {
  if (duk_is_symbol(ctx, 1)) {
    duk_push_false(ctx);
    return 1;
  }
  BoundObject& b = live_bound(ctx, 0);
  duk_push_boolean(ctx, find_member(b, key_view(ctx, 1)).id != DISPID_UNKNOWN);
  return 1;
}

// ---- assignments to a call ----------------------------------------------------------------------

// The object and member an assignment to a call reaches: `obj(args) = v` the object's default
// member, `obj.Name(args) = v` its member `Name`. The callee is at `idx`.
BoundObject& assignment_member(duk_context* ctx, duk_idx_t idx, Member& m) {
  if (BoundObject* b = bound_at(ctx, idx)) {
    m = default_member(live(ctx, b));
    return *b;
  }
  if (tavrelle_own_pointer(ctx, idx, heap_state(ctx).key_owner)) {
    DispId id = DISPID_UNKNOWN;
    BoundObject& b = member_owner(ctx, idx, id);
    m = describe(b, id);
    return b;
  }
  raise(ctx, hresult(0x800A138B), u"", u"Cannot assign to a function result");
}

// `value` of an assignment's object: read (for `+=` and the other compound assignments) or put.
duk_ret_t assignment_value(duk_context* ctx, bool put) {
  const duk_idx_t value = put ? 0 : -1;
  duk_push_this(ctx);
  const duk_idx_t self = duk_get_top_index(ctx);
  duk_get_prop_string(ctx, self, kAssignCalleeKey);
  Member m;
  BoundObject& b = assignment_member(ctx, -1, m);
  duk_get_prop_string(ctx, self, kAssignArgsKey);
  const duk_idx_t args = duk_get_top_index(ctx);
  const duk_idx_t first = duk_get_top(ctx);
  const auto count = static_cast<duk_idx_t>(duk_get_length(ctx, args));
  for (duk_idx_t i = 0; i < count; ++i) duk_get_prop_index(ctx, args, static_cast<duk_uarridx_t>(i));
  if (put) duk_dup(ctx, value);
  call_and_push(ctx, b, m, put ? kPropertyPut : kPropertyGet, first, count + (put ? 1 : 0));
  return put ? 0 : 1;
}
duk_ret_t assignment_get(duk_context* ctx) { return assignment_value(ctx, false); }
duk_ret_t assignment_set(duk_context* ctx) { return assignment_value(ctx, true); }

// `callee.__tavrelleAssign(args)`: the object whose `value` the assignment reaches. The callee must
// be an object of the binding or one of its members; anything else is refused when the assignment
// runs, as JScript refuses it.
duk_ret_t assignment_target(duk_context* ctx) {
  const duk_idx_t count = duk_get_top(ctx);
  duk_push_this(ctx);
  Member m;
  assignment_member(ctx, -1, m);
  duk_push_object(ctx);
  duk_dup(ctx, -2);
  duk_put_prop_string(ctx, -2, kAssignCalleeKey);
  duk_push_array(ctx);
  for (duk_idx_t i = 0; i < count; ++i) {
    duk_dup(ctx, i);
    duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i));
  }
  duk_put_prop_string(ctx, -2, kAssignArgsKey);
  duk_push_string(ctx, "value");
  duk_push_c_function(ctx, assignment_get, 0);
  duk_push_c_function(ctx, assignment_set, 1);
  duk_def_prop(ctx, -4, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_SETTER);
  return 1;
}

// The Proxy's target, which answers calls of the object itself, `obj(args)`: the default member. The
// handler has no apply trap, so a call reaches the target with its arguments as they were given.
// `new obj()` makes a plain object, as a Proxy without a construct trap does.
duk_ret_t default_member_call(duk_context* ctx) {
  if (duk_is_constructor_call(ctx)) return 0;
  const duk_idx_t count = duk_get_top(ctx);
  BoundObject& b = live(ctx, static_cast<BoundObject*>(tavrelle_current_own_pointer(ctx, heap_state(ctx).key_bound)));
  const Member m = default_member(b);
  const std::uint16_t flags = call_flags(m, count);
  if (!call_and_push_or_fail(ctx, b, m, flags, 0, count)) return TAVRELLE_RET_THROW_TOP;
  return flags == kPropertyPut ? 0 : 1;
}

// Runs also when the heap is destroyed, outside any page: reads its key by name.
duk_ret_t target_finalizer(duk_context* ctx) {
  duk_get_prop_string(ctx, 0, kBoundKey);
  auto* b = static_cast<BoundObject*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  if (b) {
    if (b->run) b->run->bound.erase(b);
    delete b;
    duk_push_pointer(ctx, nullptr);
    duk_put_prop_string(ctx, 0, kBoundKey);
  }
  return 0;
}

// toString and valueOf of objects that have no members of these names: the default value.
duk_ret_t default_value(duk_context* ctx, bool as_text) {
  duk_push_this(ctx);
  BoundObject* b = bound_at(ctx, -1);
  if (!b || !b->obj) {
    duk_push_string(ctx, "[object]");
    return 1;
  }
  const Member m = default_member(*b);
  if (b->desc && !m.typed) {
    if (!as_text) return 1;  // the object itself
    push_string16(ctx, u"[object " + utf16(std::string(b->desc->name)) + u"]");
    return 1;
  }
  call_and_push(ctx, *b, m, kPropertyGet, 0, 0);
  if (as_text) duk_to_string(ctx, -1);
  return 1;
}
duk_ret_t default_to_string(duk_context* ctx) { return default_value(ctx, true); }
duk_ret_t default_value_of(duk_context* ctx) { return default_value(ctx, false); }

}  // namespace

}  // namespace tavrelle::jscript

// Asked by the engine for each call of a Proxy (duktape_proxy_traps.c.in).
void* tavrelle_handler_without_call_traps(void* heap_udata) {
  return heap_udata ? static_cast<tavrelle::jscript::HeapState*>(heap_udata)->handler : nullptr;
}

namespace tavrelle::jscript {

void install_object_proxy(duk_context* ctx, duk_idx_t stash, HeapState& state) {
  static const bool hooks_set =
      (tavrelle_host_object_call = default_member_call, tavrelle_host_get_trap = trap_get,
       tavrelle_host_get = property_get, tavrelle_host_set_trap = trap_set, tavrelle_host_set = property_set, true);
  (void)hooks_set;
  stash = duk_normalize_index(ctx, stash);
  // Keys and objects the binding pushes by pointer; the stash keeps them alive.
  duk_push_array(ctx);
  duk_uarridx_t kept = 0;
  auto keep = [&](void*& slot) {
    slot = duk_get_heapptr(ctx, -1);
    duk_put_prop_index(ctx, -2, kept++);
  };
  duk_push_string(ctx, kBoundKey);
  keep(state.key_bound);
  duk_push_string(ctx, kIdKey);
  keep(state.key_id);
  duk_push_string(ctx, kTargetKey);
  keep(state.key_target);
  duk_push_string(ctx, kOwnerKey);
  keep(state.key_owner);
  duk_put_prop_string(ctx, stash, "tavrelle.keys");

  // A bare handler: a trap it lacks is not looked for on Object.prototype, where a page could put one.
  duk_push_bare_object(ctx);
  duk_push_c_function(ctx, trap_get, 3);
  duk_put_prop_string(ctx, -2, "get");
  duk_push_c_function(ctx, trap_set, 4);
  duk_put_prop_string(ctx, -2, "set");
  duk_push_c_function(ctx, trap_has, 2);
  duk_put_prop_string(ctx, -2, "has");
  state.handler = duk_get_heapptr(ctx, -1);
  duk_put_prop_string(ctx, stash, kHandlerKey);

  duk_push_c_function(ctx, default_to_string, 0);
  state.to_string = duk_get_heapptr(ctx, -1);
  duk_put_prop_string(ctx, stash, kToStringKey);
  duk_push_c_function(ctx, default_value_of, 0);
  state.value_of = duk_get_heapptr(ctx, -1);
  duk_put_prop_string(ctx, stash, kValueOfKey);
  duk_push_c_function(ctx, target_finalizer, 1);
  state.finalizer = duk_get_heapptr(ctx, -1);
  duk_put_prop_string(ctx, stash, kFinalizerKey);

  // The objects answer the amended assignments to a call; so does every function, where it is refused
  // unless the function is a member of an object.
  duk_push_c_function(ctx, assignment_target, DUK_VARARGS);
  state.assign = duk_get_heapptr(ctx, -1);
  duk_push_global_object(ctx);
  duk_get_prop_string(ctx, -1, "Function");
  duk_get_prop_string(ctx, -1, "prototype");
  duk_push_lstring(ctx, kAssignMember.data(), kAssignMember.size());
  duk_dup(ctx, -5);
  duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_CLEAR_WRITABLE | DUK_DEFPROP_CLEAR_ENUMERABLE |
                            DUK_DEFPROP_CLEAR_CONFIGURABLE);
  duk_pop_3(ctx);
  duk_put_prop_string(ctx, stash, kAssignKey);

  duk_push_array(ctx);
  state.page_keep = duk_get_heapptr(ctx, -1);
  duk_put_prop_string(ctx, stash, kWrappersKey);
}

BoundObject* bound_at(duk_context* ctx, duk_idx_t idx) {
  return static_cast<BoundObject*>(tavrelle_own_pointer(ctx, idx, heap_state(ctx).key_bound));
}

void push_object(duk_context* ctx, IDispatch* obj) {
  if (!obj) {
    duk_push_null(ctx);
    return;
  }
  HeapState& state = heap_state(ctx);
  void* unknown = nullptr;
  if (failed(obj->QueryInterface(IID_IUnknown, &unknown))) unknown = obj;
  else static_cast<IUnknown*>(unknown)->Release();
  if (auto known = state.wrappers.find(unknown); known != state.wrappers.end()) {
    duk_push_heapptr(ctx, known->second);
    return;
  }

  // The target and its finalizer first: a failed allocation (the page at its memory limit) then
  // leaves nothing behind, and from put_by_key on the finalizer owns the BoundObject.
  duk_push_c_function(ctx, default_member_call, DUK_VARARGS);
  tavrelle_reserve_properties(ctx, -1, 2);
  duk_push_heapptr(ctx, state.finalizer);
  tavrelle_set_own(ctx, -2, nullptr, true);
  auto owned = std::make_unique<BoundObject>();
  owned->obj = ComPtr<IDispatch>(obj);
  std::uint32_t count = 0;
  const InterfaceDesc* desc = nullptr;
  if (succeeded(obj->GetTypeInfoCount(&count)) && count > 0 && succeeded(obj->GetTypeInfo(0, &desc))) owned->desc = desc;
  duk_push_pointer(ctx, owned.get());
  put_by_key(ctx, -2, state.key_bound);
  BoundObject* b = owned.release();
  if (PageRun* run = state.run) {
    b->run = run;
    run->bound.insert(b);
  }
  duk_push_heapptr(ctx, state.handler);
  duk_push_proxy(ctx, 0);
  keep_for_page(ctx, -1);
  state.wrappers.emplace(unknown, duk_get_heapptr(ctx, -1));
}

void release_page_objects(duk_context* ctx, PageRun& run) {
  for (BoundObject* b : run.bound) {
    b->obj.reset();
    b->run = nullptr;
  }
  run.bound.clear();
  // Fresh tables: the old Proxies and member functions must not be handed out again. The keep array
  // lets go of them and keeps its room for the next page.
  HeapState& state = heap_state(ctx);
  state.wrappers.clear();
  state.members.clear();
  duk_push_heapptr(ctx, state.page_keep);
  duk_set_length(ctx, -1, 0);
  duk_pop(ctx);
  state.page_keep_count = 0;
}

}  // namespace tavrelle::jscript
