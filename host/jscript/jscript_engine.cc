#include "host/jscript/jscript_engine.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <unordered_map>

#include "duktape.h"
#include "host/jscript/activex_object.h"
#include "host/jscript/caught_error.h"
#include "host/jscript/call_assignment.h"
#include "host/jscript/conditional_compilation.h"
#include "host/jscript/error_texts.h"
#include "host/jscript/jscript_library.h"
#include "host/jscript/object_proxy.h"
#include "host/jscript/page_writers.h"
#include "host/jscript/script_binding.h"
#include "host/jscript/script_names.h"
#include "host/jscript/value_conversion.h"
#include "host/jscript/vbarray_enumerator.h"
#include "host/pages/page_stop.h"
#include "platform/automation/late_bound.h"
#include "platform/text/ascii.h"
#include "platform/services/local_zone.h"

// Added to the engine's source (duktape_additions.cc.in): the next instruction runs the interrupt
// check; the state of the built-in objects and of further objects, written or compared; a new
// function of a kept program,
// bound to the global object of the moment.
void tavrelle_interrupt_now(duk_context* ctx);
duk_size_t tavrelle_builtins_state(duk_context* ctx, void* const* objects, duk_size_t count, char* out,
                                   duk_size_t capacity);
duk_bool_t tavrelle_builtins_unchanged(duk_context* ctx, void* const* objects, duk_size_t count, const char* state,
                                       duk_size_t size);
void tavrelle_push_program(duk_context* ctx, void* program);
// Also added: the count of property entries an object has used, and room made for `more` further
// properties at once.
duk_uint32_t tavrelle_property_count(duk_context* ctx, duk_idx_t idx);
void tavrelle_reserve_properties(duk_context* ctx, duk_idx_t idx, duk_uint32_t more);

// The engine's interrupt check (configured into Duktape as its execution-timeout check): true stops
// the running script with an error it cannot catch, until the script has unwound completely.
duk_bool_t tavrelle_script_should_stop(void* heap_udata) {
  auto* state = static_cast<tavrelle::jscript::HeapState*>(heap_udata);
  if (!state || !state->run) return 0;  // no page is running: the binding's own set-up
  if (state->stop == tavrelle::jscript::StopReason::None) state->stop = tavrelle::jscript::stop_reason_now(*state);
  return state->stop != tavrelle::jscript::StopReason::None;
}

namespace {

long offset_at(long long seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return 0;
  return tm.tm_gmtoff;
}

}  // namespace

namespace {

// The local zone's generation as a page on this thread began (0 while none runs): the page's dates
// all use the zone as it was read then, instead of asking on every date whether it was read again.
thread_local std::uint64_t t_page_zone_generation = 0;

}  // namespace

// The script's local time: the process's zone, as the C library gives it. Offsets change only at
// zone transitions, which fall on quarter hours for every zone in use today; so a quarter hour whose
// first and last seconds have the same offset is remembered for it (per thread, until the local zone
// is read again: platform/services/local_zone.h; a running page keeps the zone it began with). One
// that holds a transition, or an odd historical one, is asked second by second.
duk_int_t tavrelle_script_local_offset(duk_double_t utc_ms) {
  if (!std::isfinite(utc_ms)) return 0;
  const long long seconds = static_cast<long long>(std::floor(utc_ms / 1000));
  constexpr long long kQuarter = 900;
  const long long bucket = seconds >= 0 ? seconds / kQuarter : -((-seconds + kQuarter - 1) / kQuarter);
  struct Entry {
    long long bucket = std::numeric_limits<long long>::min();
    long offset = 0;
  };
  thread_local Entry cache[64];
  thread_local std::uint64_t cache_generation = 0;
  const std::uint64_t generation = t_page_zone_generation != 0 ? t_page_zone_generation : tavrelle::local_zone_generation();
  if (generation != cache_generation) {
    std::fill(std::begin(cache), std::end(cache), Entry{});
    cache_generation = generation;
  }
  // Midnights lie 96 quarters apart, so the low bits of the quarter would put every date of a page in
  // two slots; the slot is taken from the top bits of its product with an odd constant instead.
  Entry& e = cache[(static_cast<std::uint64_t>(bucket) * 0x9E3779B97F4A7C15ull) >> 58];
  if (e.bucket == bucket) return static_cast<duk_int_t>(e.offset);
  const long first = offset_at(bucket * kQuarter);
  if (first == offset_at(bucket * kQuarter + kQuarter - 1)) {
    e = {bucket, first};
    return static_cast<duk_int_t>(first);
  }
  return static_cast<duk_int_t>(offset_at(seconds));
}

namespace tavrelle::jscript {

namespace {

constexpr const char* kGlobalKey = "tavrelle.global";  // the global object every page inherits from
constexpr const char* kProgramsKey = "tavrelle.programs";  // the pages' programs, by file
constexpr const char16_t* kServerStoppingText = u"The server is stopping and the page was stopped";

// The failure a script error stands for. Errors of automation objects keep their own number, source
// and description; script errors have the number and text JScript gives them; a page's own Error
// without a number (or with 0) stands for an exception thrown and not caught.
ScriptFailure failure_of(const CaughtError& e, const CompiledPage& page, bool compiling) {
  ScriptFailure f;
  f.where = page.origin(e.line);
  // An object's run-time error that names no source (the file-system object's) is reported as JScript's.
  f.source = e.has_source && !e.source.empty() ? e.source
             : compiling                       ? u"JScript compilation error"
                                               : u"JScript runtime error";
  if (e.is_object && !e.script_error && !e.name.empty() && e.name != "Error" && !e.has_number) {
    // An error the page made of one of the engine's kinds ("new TypeError(...)") or one never
    // thrown through the binding's hook (a compile error).
    const ScriptErrorText text = script_error_text(e.name, utf8(e.message), {});
    f.number = text.number;
    f.description = utf16(text.description);
    return f;
  }
  const std::int64_t number = e.has_number ? static_cast<std::int64_t>(e.number) & 0xFFFFFFFF : 0;
  f.number = number != 0 ? static_cast<HResult>(number) : kUncaughtException;
  f.description = e.has_description && !e.description.empty() ? e.description : e.message;
  return f;
}

}  // namespace

namespace {

// ---- the heap's memory ---------------------------------------------------------------------------
//
// Duktape allocates through these, so that the bytes a heap holds are known. Each block carries its
// size in front of it. A page may grow the heap by its memory limit; the allocation that would pass it
// marks the page to be stopped and is still granted, as is what the page needs to unwind up to a
// margin; past that margin allocations fail (Duktape then collects garbage and raises an error).

constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

std::size_t unwind_margin(std::size_t limit) { return std::max<std::size_t>(limit / 16, std::size_t{1} << 20); }

void stop_soon(HeapState& state, StopReason why) {
  state.stop = why;
  if (state.ctx) tavrelle_interrupt_now(state.ctx);
}

// Whether the heap may grow by `more` bytes. Allocations are also where a page that spends its time
// in native calls (joining, sorting, building strings) is found past its deadline.
bool admit(HeapState& state, std::size_t more) {
  if (state.run && state.stop == StopReason::None && ++state.allocations_since_clock >= 256) {
    state.allocations_since_clock = 0;
    if (const StopReason why = stop_reason_now(state); why != StopReason::None) stop_soon(state, why);
  }
  const std::size_t after = state.heap_bytes + more;
  if (after <= state.heap_limit) return true;
  state.memory_exceeded = true;
  if (state.stop == StopReason::None) stop_soon(state, StopReason::OutOfMemory);
  return after - state.heap_limit <= unwind_margin(state.page_memory_limit);
}

void* heap_alloc(void* udata, duk_size_t size) {
  auto& state = *static_cast<HeapState*>(udata);
  if (!admit(state, size)) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  state.heap_bytes += size;
  state.peak_bytes = std::max(state.peak_bytes, state.heap_bytes);
  return block + kBlockHeader;
}

void heap_free(void* udata, void* ptr) {
  if (!ptr) return;
  auto* block = static_cast<unsigned char*>(ptr) - kBlockHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  static_cast<HeapState*>(udata)->heap_bytes -= size;
  std::free(block);
}

void* heap_realloc(void* udata, void* ptr, duk_size_t size) {
  if (!ptr) return heap_alloc(udata, size);
  if (size == 0) {
    heap_free(udata, ptr);
    return nullptr;
  }
  auto& state = *static_cast<HeapState*>(udata);
  auto* block = static_cast<unsigned char*>(ptr) - kBlockHeader;
  std::size_t old = 0;
  std::memcpy(&old, block, sizeof old);
  if (size > old && !admit(state, size - old)) return nullptr;
  auto* moved = static_cast<unsigned char*>(std::realloc(block, size + kBlockHeader));
  if (!moved) return nullptr;
  std::memcpy(moved, &size, sizeof size);
  state.heap_bytes = state.heap_bytes - old + size;
  state.peak_bytes = std::max(state.peak_bytes, state.heap_bytes);
  return moved + kBlockHeader;
}

}  // namespace

namespace {

// Returns the freed pages of a destroyed heap to the system. Under AddressSanitizer the C library's
// allocator is not the one in use, and asking it to trim its never-used arenas crashes.
#if defined(__SANITIZE_ADDRESS__)
#define TAVRELLE_FOREIGN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRELLE_FOREIGN_ALLOCATOR 1
#endif
#endif
void give_back_freed_memory() {
#if !defined(TAVRELLE_FOREIGN_ALLOCATOR)
  malloc_trim(0);
#endif
}

}  // namespace

struct JScriptEngine::Impl {
  HeapState state;
  duk_context* ctx = nullptr;
  // The page's program: compiled once per thread and per version of the page, kept as a function in
  // the heap (in the stash's programs, by file) and as bytecode, from which a heap made later loads
  // it. Each run makes a new function of it bound to that run's global object.
  struct Compiled {
    std::shared_ptr<const CompiledPage> page;
    std::string bytecode;
    void* program = nullptr;         // the function in the heap of generation `heap`
    std::uint64_t heap = 0;
    // The names the page's global object held at the end of its last run: the next run's global is
    // made with room for them, instead of growing a few entries at a time as the page declares them.
    std::uint32_t global_names = 0;
  };
  std::unordered_map<std::string, Compiled> compiled;  // by the page's file
  std::uint64_t heap_generation = 0;                   // counts the heaps made
  // The built-ins as the heap was made. A page that changed them (String.prototype.toUpperCase
  // replaced, Object.prototype given a property) leaves its heap to be destroyed: the next page gets
  // fresh built-ins, so no page's change reaches another request.
  std::string builtins_state;
  // The heap's size at which the next page is followed by a collection (see collect_if_grown).
  std::size_t collect_at = 0;

  Impl() { open_heap(); }
  ~Impl() { close_heap(); }

  void open_heap() {
    state = HeapState{};
    ctx = duk_create_heap(heap_alloc, heap_realloc, heap_free, &state, nullptr);
    if (!ctx) throw std::bad_alloc();
    state.ctx = ctx;
    HeapState* outer = enter_heap(&state);
    install_binding(ctx, state);
    install_vbarray_enumerator(ctx);
    install_activex_object(ctx);
    install_jscript_library(ctx);
    enter_heap(outer);
    duk_push_heap_stash(ctx);
    duk_push_global_object(ctx);
    duk_put_prop_string(ctx, -2, kGlobalKey);
    duk_push_bare_object(ctx);
    duk_put_prop_string(ctx, -2, kProgramsKey);
    duk_pop(ctx);
    ++heap_generation;
    builtins_state = state_of_builtins();
    collect_at = collection_threshold(state.heap_bytes);
  }

  // Each page leaves cycles behind that reference counting cannot free (every function a page
  // declares and its prototype refer to each other), and the engine's own collector waits until the
  // garbage is many times the live data: left to it, a worker's heap grows to the page memory limit.
  // So the heap is collected after a page once it has grown by half (at least 2 MiB) since the last
  // collection.
  static std::size_t collection_threshold(std::size_t live_bytes) {
    return live_bytes + std::max(live_bytes / 2, std::size_t{2} << 20);
  }
  void collect_if_grown() {
    if (state.heap_bytes <= collect_at) return;
    duk_gc(ctx, 0);
    collect_at = collection_threshold(state.heap_bytes);
  }

  // The built-ins, and the binding's holder of by-reference values with its prototype, which pages
  // reach as well.
  template <class F>
  auto with_builtins(F&& f) {
    duk_push_heapptr(ctx, state.byref);
    duk_get_prop_string(ctx, -1, "prototype");
    void* const objects[] = {state.byref, duk_get_heapptr(ctx, -1)};
    duk_pop_2(ctx);
    return f(objects, std::size(objects));
  }
  std::string state_of_builtins() {
    return with_builtins([&](void* const* objects, std::size_t count) {
      std::string out(tavrelle_builtins_state(ctx, objects, count, nullptr, 0), '\0');
      tavrelle_builtins_state(ctx, objects, count, out.data(), out.size());
      return out;
    });
  }
  bool builtins_unchanged() {
    return with_builtins([&](void* const* objects, std::size_t count) {
      return tavrelle_builtins_unchanged(ctx, objects, count, builtins_state.data(), builtins_state.size()) != 0;
    });
  }

  // Destroys the heap with everything in it and gives the freed memory back to the system.
  void close_heap() {
    if (!ctx) return;
    HeapState* outer = enter_heap(&state);
    duk_destroy_heap(ctx);
    enter_heap(outer);
    ctx = nullptr;
    give_back_freed_memory();
  }
};

namespace {

struct RunCall {
  const CompiledPage* page = nullptr;
  const PageScope* scope = nullptr;
  const std::string* file = nullptr;
  JScriptEngine::Impl::Compiled* compiled = nullptr;  // its bytecode is filled when compiling
  std::uint64_t heap = 0;                              // the heap's generation
  bool must_compile = false;
  bool compiling = false;
};

// Makes the page's program in this heap, bound to the engine's global object, compiling it or
// loading it from its bytecode, and keeps it in the stash's programs.
void make_program(duk_context* ctx, RunCall& call) {
  JScriptEngine::Impl::Compiled& compiled = *call.compiled;
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, kProgramsKey);
  if (call.must_compile) {
    call.compiling = true;
    const std::string source = amend_call_assignments(apply_conditional_compilation(call.page->script));
    duk_push_lstring(ctx, source.data(), source.size());
    duk_push_string(ctx, call.page->files.empty() ? "page" : call.page->files[0].c_str());
    duk_compile(ctx, 0);
    call.compiling = false;
    duk_dup_top(ctx);
    duk_dump_function(ctx);
    duk_size_t size = 0;
    const auto* bytes = static_cast<const char*>(duk_get_buffer(ctx, -1, &size));
    compiled.bytecode.assign(bytes, size);
    duk_pop(ctx);
  } else {
    duk_push_external_buffer(ctx);
    duk_config_buffer(ctx, -1, compiled.bytecode.data(), compiled.bytecode.size());
    duk_load_function(ctx);
  }
  compiled.program = duk_get_heapptr(ctx, -1);
  compiled.heap = call.heap;
  duk_put_prop_lstring(ctx, -2, call.file->data(), call.file->size());
  duk_pop_2(ctx);
}

// Each page gets a global object of its own whose prototype is the engine's global: what the page
// declares or assigns at global level stays on it and goes with it, while the built-ins are found
// through the prototype. The page's program runs as a new function of the kept one, bound to that
// global.
duk_ret_t run_page(duk_context* ctx, void* udata) {
  auto& call = *static_cast<RunCall*>(udata);
  if (call.compiled->heap != call.heap) make_program(ctx, call);
  duk_push_heap_stash(ctx);
  duk_push_object(ctx);
  tavrelle_reserve_properties(ctx, -1, call.compiled->global_names);
  duk_get_prop_string(ctx, -2, kGlobalKey);
  duk_set_prototype(ctx, -2);
  for (const auto& [name, obj] : call.scope->objects) {
    push_object(ctx, obj);
    duk_put_prop_lstring(ctx, -2, name.data(), name.size());
  }
  duk_set_global_object(ctx);
  if (call.scope->publish_globals) {
    duk_push_global_object(ctx);
    const ComPtr<IDispatch> names = new_script_names(ctx, -1);
    duk_pop(ctx);
    call.scope->publish_globals(names.get());
  }
  tavrelle_push_program(ctx, call.compiled->program);
  duk_call(ctx, 0);
  return 0;
}

duk_ret_t close_shared(duk_context* ctx, void*) {
  close_script_objects(ctx);
  return 0;
}

// Also notes how many names the page's global object came to hold (`udata`: its kept program, if
// any).
duk_ret_t restore_global(duk_context* ctx, void* udata) {
  duk_push_global_object(ctx);
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, kGlobalKey);
  if (udata && duk_get_heapptr(ctx, -3) != duk_get_heapptr(ctx, -1))
    static_cast<JScriptEngine::Impl::Compiled*>(udata)->global_names = tavrelle_property_count(ctx, -3);
  duk_set_global_object(ctx);
  duk_pop_2(ctx);
  return 0;
}

std::string mebibytes_text(std::size_t bytes) {
  const std::size_t mib = bytes >> 20;
  return mib > 0 ? std::to_string(mib) + " MiB" : std::to_string(bytes) + " bytes";
}

// A heap that a page grew by more than this is destroyed after it rather than kept for the next page,
// so that the worker's memory returns; so is the heap of a page stopped at a limit.
constexpr std::size_t kKeptHeapGrowth = std::size_t{16} << 20;

}  // namespace

JScriptEngine::JScriptEngine() : impl_(std::make_unique<Impl>()) {}
JScriptEngine::~JScriptEngine() = default;

std::size_t JScriptEngine::heap_bytes() const { return impl_->ctx ? impl_->state.heap_bytes : 0; }

JScriptEngine& JScriptEngine::of_this_thread() {
  thread_local JScriptEngine engine;
  return engine;
}

std::optional<ScriptFailure> JScriptEngine::run(const std::shared_ptr<const CompiledPage>& page, const PageScope& scope,
                                                const PageLimits& limits) {
  if (pages::pages_must_stop())
    return ScriptFailure{pages::kScriptTimedOut, u"Page host", kServerStoppingText, page->origin(0)};

  std::chrono::milliseconds time_limit = limits.script_timeout;
  Impl& impl = *impl_;
  if (!impl.ctx) impl.open_heap();
  duk_context* ctx = impl.ctx;

  PageRun run;
  run.ended = scope.ended;
  run.output_size = scope.output_size;
  run.max_output = scope.max_output;
  run.response = scope.response;
  for (const auto& [name, obj] : scope.objects)
    if (ascii_equal_case_blind(name, "Server")) run.server = obj;
  run.literals = &page->literals;
  run.program = page->script;
  run.other_globals = scope.other_globals;
  if (scope.error_left_call)
    run.error_left_call = [&scope, &page](HResult number, const String& source, const String& description, int line) {
      scope.error_left_call(ScriptFailure{number, source, description, page->origin(line)});
    };
  if (scope.response) {
    try {
      run.write_id = dispid_of(scope.response, u"Write");
    } catch (const AutomationError& e) {
      return ScriptFailure{e.number(), e.source(), e.description(), page->origin(0)};
    }
  }

  RunCall call;
  call.page = page.get();
  call.scope = &scope;
  const std::string file = page->sources.empty() ? page->files.at(0) : page->sources[0].path.string();
  Impl::Compiled& compiled = impl.compiled[file];
  if (compiled.page != page) {
    compiled = Impl::Compiled{page, {}, nullptr, 0};
    call.must_compile = true;
  }
  call.file = &file;
  call.compiled = &compiled;
  call.heap = impl.heap_generation;

  HeapState& state = impl.state;
  HeapState* const outer = enter_heap(&state);
  // The page's dates keep the zone as it is read now; the caller's (an outer page's) comes back after.
  struct PageZone {
    std::uint64_t outer = std::exchange(t_page_zone_generation, local_zone_generation());
    ~PageZone() { t_page_zone_generation = outer; }
  } page_zone;
  state.run = &run;
  state.stop = StopReason::None;
  state.last_plain_throw_line = 0;
  const auto started = std::chrono::steady_clock::now();
  state.deadline = started + time_limit;
  // Server.ScriptTimeout moves the deadline while this page runs; the caller's mover comes back after.
  std::function<void(std::chrono::steady_clock::time_point)> outer_mover;
  if (scope.move_deadline) {
    outer_mover = std::move(*scope.move_deadline);
    *scope.move_deadline = [&state, &time_limit, started](std::chrono::steady_clock::time_point t) {
      state.deadline = t;
      time_limit = pages::moved_time_limit(started, t);
    };
  }
  const std::size_t heap_before = state.heap_bytes;
  state.page_memory_limit = limits.max_page_memory_bytes;
  state.heap_limit = heap_before + std::min(limits.max_page_memory_bytes, SIZE_MAX / 2);
  state.peak_bytes = heap_before;
  state.memory_exceeded = false;

  std::optional<ScriptFailure> failure;
  const duk_int_t rc = duk_safe_call(ctx, run_page, &call, 0, 1);
  // The page's other program runs while this one's names are alive.
  std::optional<ScriptFailure> then_failure;
  if (rc == DUK_EXEC_SUCCESS && scope.then && state.stop == StopReason::None) then_failure = scope.then();
  const StopReason stop = state.stop;
  // What follows runs no page code: the error is read without calling into the script, and the
  // page's objects are released by the host.
  state.stop = StopReason::None;
  state.deadline = std::chrono::steady_clock::time_point::max();
  if (scope.move_deadline) *scope.move_deadline = std::move(outer_mover);
  state.heap_limit = SIZE_MAX;

  Impl::Compiled* kept = &compiled;
  if (call.must_compile && rc != DUK_EXEC_SUCCESS && call.compiling) {
    impl.compiled.erase(file);
    kept = nullptr;
  }

  if (rc != DUK_EXEC_SUCCESS && stop != StopReason::Ended) {
    CaughtError caught;
    duk_safe_call(ctx, read_error, &caught, 0, 1);
    duk_pop(ctx);
    if (!caught.is_object) caught.line = state.last_plain_throw_line;
    if (stop == StopReason::TimedOut) {
      failure = ScriptFailure{pages::kScriptTimedOut, u"Page host",
                              pages::timed_out_text(time_limit),
                              page->origin(caught.line)};
    } else if (stop == StopReason::ServerStopping) {
      failure = ScriptFailure{pages::kScriptTimedOut, u"Page host", kServerStoppingText, page->origin(caught.line)};
    } else if (stop == StopReason::OutputTooLarge) {
      failure = ScriptFailure{pages::kResponseTooLarge, u"Page host",
                              utf16("The response grew past its limit of " + std::to_string(scope.max_output) +
                                    " characters and the page was stopped"),
                              page->origin(caught.line)};
    } else if (stop == StopReason::OutOfMemory || state.memory_exceeded) {
      failure = ScriptFailure{pages::kPageOutOfMemory, u"Page host",
                              utf16("The page used more than " + mebibytes_text(limits.max_page_memory_bytes) +
                                    " and was stopped"),
                              page->origin(caught.line)};
    } else {
      failure = failure_of(caught, *page, call.compiling);
    }
  }
  duk_pop(ctx);
  if (!failure) failure = std::move(then_failure);

  if (scope.other_globals) {
    duk_safe_call(ctx, close_shared, nullptr, 0, 1);
    duk_pop(ctx);
  }
  duk_safe_call(ctx, restore_global, kept, 0, 1);
  duk_pop(ctx);
  release_page_objects(ctx, run);
  state.run = nullptr;
  const bool stopped = stop != StopReason::None && stop != StopReason::Ended;
  const bool spent = stopped || state.memory_exceeded || state.peak_bytes - heap_before > kKeptHeapGrowth ||
                     !impl.builtins_unchanged();
  if (!spent) impl.collect_if_grown();
  enter_heap(outer);
  if (spent) impl.close_heap();
  return failure;
}

}  // namespace tavrelle::jscript
