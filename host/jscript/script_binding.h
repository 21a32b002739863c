#pragma once
// The binding of automation objects into JScript pages: what its three parts share. Values cross
// in value_conversion, objects are Proxies (object_proxy), and the compiled page writes through
// page_writers, which also holds the checks that stop a page. This file holds the state of a heap,
// the script errors the parts raise, and the set-up of a heap.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "duktape.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/type_info.h"

namespace tavrelle::jscript {

struct BoundObject;

inline constexpr HResult kNoSuchMember = hresult(0x800A01B6);   // "Object doesn't support this property or method"
inline constexpr HResult kObjectReleased = hresult(0x800A01A8);  // "Object required"

// Why the script must stop: the page has ended (Response.End), it ran out of time, its response grew
// too large, or the server asked every page to stop.
enum class StopReason { None, Ended, TimedOut, OutputTooLarge, ServerStopping, OutOfMemory };

// The page being run on a heap: what the binding needs while a script runs.
struct PageRun {
  std::function<bool()> ended;        // true once the response has ended
  std::function<std::size_t()> output_size;
  std::size_t max_output = static_cast<std::size_t>(-1);
  IDispatch* response = nullptr;      // where literals and <%= %> values go
  IDispatch* server = nullptr;        // Server, which makes the objects of `new ActiveXObject`
  DispId write_id = DISPID_UNKNOWN;   // Response.Write
  const std::vector<String>* literals = nullptr;
  std::string_view program;           // the page's program, whose lines name what an error was about
  std::unordered_set<BoundObject*> bound;  // objects handed to the script; released when the page ends
  // On a page in two languages, the other program's page-level names (script_names.h).
  IDispatch* other_globals = nullptr;
  // Told of an error that leaves a call the other program made into this one, with its page line.
  std::function<void(HResult number, const String& source, const String& description, int line)> error_left_call;
};

// State of one heap, its udata: the page being run and the stop request the interrupt check reads.
struct HeapState {
  PageRun* run = nullptr;
  StopReason stop = StopReason::None;
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  duk_context* ctx = nullptr;
  unsigned calls_since_clock = 0;        // host calls since the clock was last read
  unsigned allocations_since_clock = 0;  // allocations since the clock was last read
  // The bytes the heap holds, the most it held during the page, and the size the page may grow it to
  // (by its memory limit); set once the page asked for more.
  std::size_t heap_bytes = 0;
  std::size_t peak_bytes = 0;
  std::size_t heap_limit = SIZE_MAX;
  std::size_t page_memory_limit = SIZE_MAX;
  bool memory_exceeded = false;
  // Page line of the last `throw` of a value that is no object (such a value carries no line).
  int last_plain_throw_line = 0;

  // Objects and key strings of the binding, kept alive by the heap stash and pushed by pointer, which
  // saves a lookup by name on every call.
  void* handler = nullptr;
  void* byref = nullptr;
  void* date = nullptr;
  void* to_string = nullptr;
  void* value_of = nullptr;
  void* finalizer = nullptr;  // of the objects handed to pages
  void* assign = nullptr;     // answers the amended assignments to a call
  void* key_bound = nullptr;
  void* key_id = nullptr;
  void* key_target = nullptr;
  void* key_owner = nullptr;
  void* line_getter = nullptr;  // the engine's getter of Error.prototype.lineNumber
  // The Proxy of each object handed to the running page, by the object's identity, and the functions
  // of the members it read, by object and member; `page_keep`, an array in the stash, holds them
  // until the page ends.
  std::unordered_map<void*, void*> wrappers;
  struct MemberKeyHash {
    std::size_t operator()(const std::pair<void*, DispId>& k) const {
      return std::hash<void*>()(k.first) ^ (static_cast<std::size_t>(k.second) * 0x9E3779B97F4A7C15ull);
    }
  };
  std::unordered_map<std::pair<void*, DispId>, void*, MemberKeyHash> members;
  void* page_keep = nullptr;
  duk_uarridx_t page_keep_count = 0;
};

// The state of the heap running on this thread (set by the engine around each run).
// Inline: the binding asks for it several times on every call of an object.
extern constinit thread_local HeapState* t_heap_state;
inline HeapState& heap_state(duk_context*) { return *t_heap_state; }
// Makes `state` the one heap_state() answers on this thread; returns the previous one.
HeapState* enter_heap(HeapState* state);

// Once per heap: the Proxy handler, the ByRef holder and the writer functions the compiled page
// calls; kept in the heap stash and on the global object.
void install_binding(duk_context* ctx, HeapState& state);

// An automation error caught on its way to the script.
struct CallFailure {
  HResult number = S_OK;
  String source;
  String description;
};

// Runs `call`; the automation error it throws, if any. The script error is raised after the C++
// handler has ended (raise() unwinds through the engine).
template <class F>
std::optional<CallFailure> attempt(F&& call) {
  try {
    call();
  } catch (const AutomationError& e) {
    return CallFailure{e.number(), e.source(), e.description()};
  }
  return std::nullopt;
}

// The failure of an Invoke that returned `hr` (with `excep` filled for DISP_E_EXCEPTION), as the
// late-bound calls report it: the member's own report, or the code with its standard text.
CallFailure call_failure(HResult hr, ExceptionInfo& excep);

// Raises a script Error with `number` (the 32-bit code, negative as in JScript), `source`,
// `description` and `message`. Never returns.
[[noreturn]] void raise(duk_context* ctx, HResult number, StringView source, StringView description);
[[noreturn]] void raise(duk_context* ctx, const CallFailure& failure);
[[noreturn]] void raise_automation_error(duk_context* ctx, const AutomationError& e);
// The same in two steps: the Error pushed, then the value at the top thrown.
void push_error(duk_context* ctx, const CallFailure& failure);
[[noreturn]] void throw_error(duk_context* ctx);

}  // namespace tavrelle::jscript
