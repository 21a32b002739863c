#pragma once
// How JScript in Duktape sees automation objects. Each object is a Proxy over a native function, so
// that it can be read, assigned, tested with `in` and called:
//
//   obj.Name            a property without arguments is read at once; a method or a property that takes
//                       arguments gives a function, called as obj.Name(args)
//   obj.Name = v        property put
//   "Name" in obj       the object knows the name
//   obj(args)           the default member, called as method or property get
//   obj.Name(a, v)      a put of a property that takes arguments: one argument more than its get takes,
//   obj(a, v)           the value last (dict.Item(7, true), dict(7, true))
//
// The type description (IDispatch::GetTypeInfo) tells a property from a method. An object without one
// is called with Method | PropertyGet for every use of a name.
//
// Kept easy to extend: another file of the binding can hand the script its own automation objects
// with push_object() and read one back with bound_at().
//
// Values cross as value_conversion.h says. A by-reference output goes through a holder,
// `var y = new ByRef(); nd.SecondsTo(n, y, ...); y.value`. A failed call raises an Error with
// `number` (the 32-bit code, negative as in JScript), `source`, `description` and `message`.
#include "host/jscript/script_binding.h"

namespace tavrelle::jscript {

// The object an automation value stands for, behind its script Proxy. Owned by the Proxy's target
// (freed by its finalizer); the page releases the object itself when it ends.
struct Member;  // what the type description says of one member (object_proxy.cc)
struct BoundObject {
  ComPtr<IDispatch> obj;
  const InterfaceDesc* desc = nullptr;  // null when the object has no type description
  PageRun* run = nullptr;
  const Member* default_member = nullptr;  // of a described object, found on its first call
};

// Once per heap: the Proxy handler and the keys it reads, kept in the heap stash at `stash`.
void install_object_proxy(duk_context* ctx, duk_idx_t stash, HeapState& state);

// Pushes the script value of an object (the same Proxy for the same object during one page); null for
// a null pointer.
void push_object(duk_context* ctx, IDispatch* obj);
// The object behind the script value at `idx`; nullptr when it is no automation object.
BoundObject* bound_at(duk_context* ctx, duk_idx_t idx);

// Releases every object the page handed to the script; later uses of their script values fail.
void release_page_objects(duk_context* ctx, PageRun& run);

}  // namespace tavrelle::jscript
