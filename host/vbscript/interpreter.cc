#include "host/vbscript/interpreter.h"

#include <pthread.h>

#include <deque>
#include <exception>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "host/objects/page_memory.h"
#include "host/vbscript/class_instance.h"
#include "host/vbscript/err_object.h"
#include "host/vbscript/errors.h"
#include "host/vbscript/global_slots.h"
#include "host/vbscript/interpreter_link.h"
#include "host/vbscript/whole_numbers.h"
#include "host/vbscript/library/regexp.h"
#include "platform/automation/enumeration.h"
#include "platform/automation/late_bound.h"
#include "platform/automation/safe_array.h"
#include "platform/automation/type_info.h"
#include "platform/services/variant_conversion.h"
#include "platform/services/variant_operations.h"

namespace tavrelle::vbscript {

// The arguments of one call, evaluated in place: most calls take a few, and then no allocation.
using Arguments = boost::container::small_vector<Variant, 6>;

// The subscripts of one array element: a few, and then no allocation.
using Indexes = boost::container::small_vector<std::int32_t, 4>;

// How a statement list ended.
enum class Flow : std::uint8_t { Normal, ExitDo, ExitFor, ExitProc };

// The variables Execute made inside a running procedure. They live as long as the call, at stable
// addresses, after the procedure's own slots in the names a later fragment sees.
struct FrameAdditions {
  std::vector<String> names;   // the procedure's locals, then the added variables
  std::deque<Variant> values;  // the added variables
  Variant* own_slots = nullptr;
};

// A procedure's parameters and locals: on the stack for most procedures. They go last to first, as
// an array's elements do, so that the locals' Class_Terminate run in the same order.
// The parameters are made in place from the arguments, then the other slots Empty.
class FrameSlots {
 public:
  explicit FrameSlots(std::size_t size) : size_(size) { slots_.reserve(size); }
  ~FrameSlots() {
    while (!slots_.empty()) slots_.pop_back();
  }
  FrameSlots(const FrameSlots&) = delete;
  FrameSlots& operator=(const FrameSlots&) = delete;
  template <class V>
  void bind(V&& value) {
    slots_.emplace_back(std::forward<V>(value));
  }
  void fill() { slots_.resize(size_); }
  Variant* data() { return slots_.data(); }
  Variant& operator[](std::size_t i) { return slots_[i]; }

 private:
  std::size_t size_;
  boost::container::small_vector<Variant, 8> slots_;
};

struct Frame {
  const Procedure* proc = nullptr;  // null at page level
  Variant* slots = nullptr;
  ClassInstance* me = nullptr;
  bool resume_next = false;
  bool* made = nullptr;  // by slot: which locals of names resolved Late exist (have been assigned)
  std::unique_ptr<FrameAdditions> added;  // once Execute made variables here
};

class Interpreter {
 public:
  Interpreter(const CompiledProgram& program, ScriptHost& host, const RunLimits& limits)
      : program_(program), host_(host), limits_(limits), table_(&program.globals) {
    stack_floor_ = stack_floor();
    link_ = std::make_shared<RunLink>();
    link_->run = this;
    err_ = ComPtr<ErrObject>::adopt(new ErrObject);
    if (err_->GetTypeInfo(0, &err_type_) != S_OK) err_type_ = nullptr;
    globals_.grow(program.globals.size());
    for (std::size_t i = 0; i < program.globals.size(); ++i) {
      if (program.globals[static_cast<std::int32_t>(i)].host_object)
        globals_[i] = Variant::object(host.host_object(host_index_++));
    }
  }

  ~Interpreter() { link_->run = nullptr; }

  // --- a page in two languages --------------------------------------------------------------------
  // The object through which the other program reaches this one's page-level names.
  IDispatch* page_names();
  // GetIDsOfNames of that object: a procedure or a variable of the page (its slot + 1); 0 for none.
  DispId page_name_id(StringView name) {
    const std::int32_t g = table_->find(name);
    if (g < 0) return 0;
    const GlobalEntry& entry = global_entry(g);
    if (entry.cls || entry.host_object || !global_exists(g)) return 0;
    return g + 1;
  }
  // Invoke of that object: a procedure is a method; a variable is read, indexed or assigned. An
  // error leaves with VBScript's number and text, and the host hears where it was raised.
  Variant invoke_page_name(DispId id, std::uint16_t flags, std::span<Variant> args) {
    try {
      return page_name_value(id, flags, args);
    } catch (const AutomationError& e) {
      if (e.number() == DISP_E_MEMBERNOTFOUND) throw;
      const AutomationError s = script_error(e);
      host_.error_left_call(s, line_);
      throw s;
    } catch (const ScriptStopped& stop) {
      if (stop.number != S_OK) host_.error_left_call(AutomationError(stop.number, stop.source, stop.description), line_);
      throw;
    }
  }
  Variant page_name_value(DispId id, std::uint16_t flags, std::span<Variant> args) {
    const std::int32_t g = id - 1;
    if (g < 0 || static_cast<std::size_t>(g) >= table_->size()) throw AutomationError(DISP_E_MEMBERNOTFOUND);
    const GlobalEntry& entry = global_entry(g);
    if (entry.proc) {
      if (!(flags & kMethod)) throw AutomationError(DISP_E_MEMBERNOTFOUND);
      return call_procedure(*entry.proc, nullptr, args, true);
    }
    Variant& place = global_slot(g).target();
    if (flags & (kPropertyPut | kPropertyPutRef)) {
      if (args.size() != 1) raise_error(kWrongArgumentCount);
      place = args[0].value();
      return Variant();
    }
    if (args.empty()) return place;
    if (place.is_object()) return invoke_object(place.as_object(), DISPID_VALUE, flags, args);
    if (!place.is_array()) raise_error(kTypeMismatch);
    const Variant* element = place.as_array().at(indexes(args));
    if (!element) raise_error(kSubscriptOutOfRange);
    return *element;
  }

  // The member of the other program's names that a name this program has not (yet) given a
  // meaning stands for; DISPID_UNKNOWN when there is none.
  DispId other_name(const Expr& e) {
    if (e.kind != ExprKind::Name) return DISPID_UNKNOWN;
    const Resolution& r = e.res;
    bool unknown = false;
    if (r.scope == Scope::Undefined) {
      const std::int32_t g = own_table_ ? table_->find(e.name) : r.global;
      unknown = g < 0 || !global_exists(g);
    } else if (r.scope == Scope::Late) {
      const std::int32_t g = r.global >= 0 ? r.global : (own_table_ ? table_->find(e.name) : -1);
      unknown = !frame_->made[r.slot] && (g < 0 || !global_exists(g));
    } else if (r.scope == Scope::Global) {
      unknown = global_entry(r.slot).implicit && !global_exists(r.slot);
    }
    if (!unknown) return DISPID_UNKNOWN;
    DispId id = DISPID_UNKNOWN;
    if (failed(other_->GetIDsOfNames(e.name, &id))) return DISPID_UNKNOWN;
    return id;
  }
  // A call into the other program. One that ended the response or ran out of time there ends this
  // run the same way.
  Variant call_other(DispId id, std::uint16_t flags, std::span<Variant> args) {
    try {
      return invoke_object(other_, id, flags, args);
    } catch (const AutomationError&) {
      host_.check_limits();
      throw;
    }
  }

  std::optional<RunFailure> run() {
    Frame top;
    frame_ = &top;
    frames_.push_back(&top);
    std::optional<RunFailure> failure;
    try {
      declare(program_.program.declarations);
      if (other_) host_.publish_globals(page_names());
      exec_block(program_.program.body);
      if (other_) host_.after_page_code();
    } catch (const AutomationError& e) {
      const AutomationError s = script_error(e);
      failure = RunFailure{s.number(), s.source(), s.description(), line_};
    }
    return failure;
  }

  // Releases what the run holds: the page's variables first, in order, so that Class_Terminate
  // still runs with the run alive and the host's objects (Response) there to use.
  void release_all() {
    for (std::size_t i = 0; i < globals_.size(); ++i) {
      if (i < table_->size() && (*table_)[static_cast<std::int32_t>(i)].host_object) continue;
      try {
        Variant gone = std::move(globals_[i]);
      } catch (...) {
      }
    }
    globals_.clear();
    keep_alive_.clear();
    fragments_.clear();
    break_cycles();
  }

  // Instances still alive once the page's variables are gone hold one another in a cycle
  // (`Set a.Self = a`): nothing of the page reaches them any more. Their fields are cleared without
  // Class_Terminate, which the members of a cycle never reach, so that the run leaves nothing behind.
  void break_cycles() {
    std::vector<ComPtr<ClassInstance>> left;
    left.reserve(instances_.size());
    for (ClassInstance* inst : instances_) left.emplace_back(inst);
    for (const auto& inst : left) inst->end_without_terminate();
    for (const auto& inst : left) {
      std::vector<Variant> fields = std::move(inst->fields());
      inst->fields().clear();
    }
  }

  // --- what class instances call back ---------------------------------------------------------
  Variant invoke_class_member(ClassInstance& inst, std::int32_t member, std::uint16_t flags, std::span<Variant> args);
  Variant index_result(Variant result, std::uint16_t flags, std::span<Variant> args);
  void terminate(ClassInstance& inst) {
    if (!inst.decl().terminate) return;
    Frame* saved = frame_;
    const int line = line_;
    try {
      call_procedure(*inst.decl().terminate, &inst, {}, false);
    } catch (const AutomationError&) {
      // An error in Class_Terminate is dropped, as the object is going away anyway.
    } catch (const ScriptStopped&) {
    }
    frame_ = saved;
    line_ = line;
  }
  void forget(ClassInstance& inst) { instances_.erase(&inst); }
  int line() const { return line_; }

 private:
  // --- errors -----------------------------------------------------------------------------------
  // Platform errors seen by a script carry VBScript's number and text.
  static AutomationError script_error(const AutomationError& e) {
    const int code = vbs_error_number(e.number());
    if (code == 0 || !e.source().empty()) return e;
    const bool own = (static_cast<std::uint32_t>(e.number()) & 0xFFFF0000u) == 0x800A0000u;
    return AutomationError(vbs_error(code), kRuntimeErrorSource,
                           own && !e.description().empty() ? e.description() : error_text(code));
  }

  // --- limits -----------------------------------------------------------------------------------
  void tick() {
    if (--ticks_ > 0) return;
    ticks_ = kTickInterval;
    host_.check_limits();
    // What host collections hold is known at once; the script's own values are counted now and then.
    if (memory_ && memory_->used() + script_bytes_ > limits_.max_memory_bytes) memory_exceeded();
    if (++periods_ >= memory_period_) {
      periods_ = 0;
      count_memory();
    }
  }

  // Counts the bytes the run's values hold. A count visits every value, so a large run is counted
  // less often: the time spent counting stays a small part of the run.
  void count_memory() {
    std::size_t bytes = 0;
    std::size_t visited = 0;
    auto add = [&](const Variant& v) {
      bytes += host::bytes_held(v);
      visited += 1 + (v.is_array() && !v.is_ref() ? v.as_array().size() : 0);
    };
    for (std::size_t i = 0; i < globals_.size(); ++i) add(globals_[i]);
    for (const Frame* f : frames_)
      if (f->proc) {
        Variant* own = f->added ? f->added->own_slots : f->slots;
        for (std::int32_t i = 0; i < f->proc->frame_size; ++i) add(own[i]);
        if (f->added)
          for (const Variant& v : f->added->values) add(v);
      }
    for (ClassInstance* inst : instances_)
      for (const Variant& v : inst->fields()) add(v);
    script_bytes_ = bytes;
    if (bytes + (memory_ ? memory_->used() : 0) > limits_.max_memory_bytes) memory_exceeded();
    memory_period_ = 1 + visited / 65536;
  }

  void check_string(const Variant& v) {
    if (v.is_string()) check_length(v.as_string());
  }
  void check_length(const String& s) {
    if (s.size() * 2 > limits_.max_memory_bytes) memory_exceeded();
  }

  // As for JScript pages: the page host's report of a page that held too much.
  [[noreturn]] void memory_exceeded() {
    const std::size_t bytes = limits_.max_memory_bytes;
    const std::string amount = bytes >> 20 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
    throw ScriptStopped{vbs_error(kOutOfMemory), u"Page host", utf16("The page used more than " + amount + " and was stopped")};
  }

  // --- statements -------------------------------------------------------------------------------
  Flow exec_block(const Block& block) {
    for (const StmtPtr& s : block) {
      Flow f;
      if (frame_->resume_next) {
        try {
          f = exec(*s);
        } catch (const AutomationError& e) {
          err_->set(script_error(e));
          continue;
        }
      } else {
        f = exec(*s);
      }
      if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
  }

  Flow exec(const Stmt& s) {
    line_ = s.line;
    switch (s.kind) {
      case StmtKind::Assign:
        if (s.to_constant) refuse_assignment(*s.target);
        if (!s.is_set && append_in_place(*s.target, *s.value)) return Flow::Normal;
        if (frame_->resume_next && is_object_call(*s.value)) {
          std::optional<AutomationError> failure;
          Variant value = object_call(*s.value, kPropertyGet | kMethod, &failure);
          if (failure) return resume_after(*failure);
          assign(*s.target, std::move(value), s.is_set);
          return Flow::Normal;
        }
        assign(*s.target, eval(*s.value), s.is_set);
        return Flow::Normal;
      case StmtKind::Call:
        if (frame_->resume_next && is_object_call(*s.target)) {
          std::optional<AutomationError> failure;
          object_call(*s.target, s.target->kind == ExprKind::Member ? kMethod : kMethod | kPropertyGet, &failure);
          if (failure) return resume_after(*failure);
          return Flow::Normal;
        }
        call_statement(*s.target);
        return Flow::Normal;
      case StmtKind::If:
        for (const Branch& b : s.branches)
          if (resumed_condition(*b.condition)) return exec_block(b.body);
        return exec_block(s.else_body);
      case StmtKind::Select: return select(s);
      case StmtKind::For: return for_loop(s);
      case StmtKind::ForEach: return for_each(s);
      case StmtKind::Do: return do_loop(s);
      case StmtKind::While:
        while (resumed_condition(*s.condition)) {
          tick();
          const Flow f = exec_block(s.body);
          if (f == Flow::ExitProc || f == Flow::ExitFor) return f;
          if (f == Flow::ExitDo) return f;
        }
        return Flow::Normal;
      case StmtKind::Exit:
        switch (s.exit_kind) {
          case ExitKind::Do: return Flow::ExitDo;
          case ExitKind::For: return Flow::ExitFor;
          default:
            err_->clear();  // Exit Sub, Exit Function and Exit Property clear Err
            return Flow::ExitProc;
        }
      case StmtKind::Dim:
        if (!s.hoisted) dim(s);
        return Flow::Normal;
      case StmtKind::ReDim: redim(s); return Flow::Normal;
      case StmtKind::Erase: erase(s); return Flow::Normal;
      case StmtKind::OnError:
        frame_->resume_next = s.resume_next;
        err_->clear();
        return Flow::Normal;
      case StmtKind::With: {
        // What With names is checked where a member of it is used (424 "Object required" for a value
        // that is no object); under On Error Resume Next a failing With runs its body with nothing.
        Variant obj;
        if (std::optional<Variant> v = guarded([&] { return eval(*s.value); })) obj = std::move(*v);
        Variant& slot = s.slot_is_global ? global_slot(s.slot) : frame_->slots[s.slot];
        slot = std::move(obj);
        const Flow f = exec_block(s.body);
        slot = Variant();
        return f;
      }
      case StmtKind::Write:
        if (s.value) {
          host_.write_value(value_of(eval(*s.value)));
        } else {
          host_.write_literal(static_cast<std::size_t>(s.slot));
        }
        host_.check_limits();
        return Flow::Normal;
      case StmtKind::Nop: return Flow::Normal;
    }
    return Flow::Normal;
  }

  // Under On Error Resume Next, a statement whose value is an object call (`v = obj.Member(...)`,
  // `obj.Method ...`) has that call's failure handed back rather than thrown: the error goes to Err
  // and the run goes on with the next statement, as when it is caught, without the unwinding, which
  // costs more than the rest of such a statement. What the statement holds is released first, as
  // the unwinding would.
  static bool is_object_call(const Expr& e) {
    return e.kind == ExprKind::Member || (e.kind == ExprKind::Call && e.left->kind == ExprKind::Member);
  }
  Flow resume_after(const AutomationError& error) {
    err_->set(script_error(error));
    return Flow::Normal;
  }

  bool condition(const Expr& e) { return truth_of(value_of(eval(e))); }

  // The condition of an If, ElseIf, While or Do; empty when it failed under On Error Resume Next,
  // which goes on with the next statement: the first one of the block a condition heads, the one
  // after the loop for `Loop While` and `Loop Until`.
  std::optional<bool> guarded_condition(const Expr& e) {
    if (!frame_->resume_next) return condition(e);
    try {
      return condition(e);
    } catch (const AutomationError& error) {
      err_->set(script_error(error));
      return std::nullopt;
    }
  }
  bool resumed_condition(const Expr& e) { return guarded_condition(e).value_or(true); }

  // `f()`, or empty when it failed under On Error Resume Next, which then goes on inside the
  // statement (the body of a With, a Case whose value failed).
  template <class F>
  auto guarded(F&& f) -> std::optional<decltype(f())> {
    if (!frame_->resume_next) return f();
    try {
      return f();
    } catch (const AutomationError& error) {
      err_->set(script_error(error));
      return std::nullopt;
    }
  }

  // The value after Select Case is evaluated once and held as a variable holds it: only a number
  // written in a Case reads a text beside it as a number.
  Flow select(const Stmt& s) {
    const Variant v = value_of(eval(*s.value));
    static const Expr held = [] {
      Expr e{};
      e.kind = ExprKind::Name;
      return e;
    }();
    for (const CaseClause& c : s.cases) {
      for (const CaseItem& item : c.items) {
        line_ = item.first->line;  // an error in a Case is reported on its line
        // A Case whose value fails under On Error Resume Next is taken: its body is what follows.
        const bool hit = guarded([&] {
                           if (item.kind == CaseItem::Range) {
                             const Variant lo = value_of(eval(*item.first));
                             const Variant hi = value_of(eval(*item.last));
                             return compare(v, lo, held, *item.first) != Comparison::Less &&
                                    compare(v, hi, held, *item.last) != Comparison::Greater &&
                                    compare(v, lo, held, *item.first) != Comparison::Null;
                           }
                           const Variant w = value_of(eval(*item.first));
                           const Comparison c2 = compare(v, w, held, *item.first);
                           return c2 != Comparison::Null && relation_holds(item.kind == CaseItem::Is ? item.op : Op::Eq, c2);
                         }).value_or(true);
        if (hit) return exec_block(c.body);
      }
    }
    return exec_block(s.else_body);
  }

  // "Illegal assignment: 'A'": a constant, a procedure or a class on the left of '='.
  [[noreturn]] static void refuse_assignment(const Expr& target) {
    raise_error(kIllegalAssignment, error_text(kIllegalAssignment) + u": '" + target.name + u"'");
  }

  Flow for_loop(const Stmt& s) {
    if (s.to_constant) refuse_assignment(*s.target);
    Variant from, to, step;
    try {
      from = value_of(eval(*s.from));
      to = value_of(eval(*s.to));
      step = s.step ? value_of(eval(*s.step)) : Variant::i2(1);
      if (from.is_null() || to.is_null() || step.is_null()) raise_error(kInvalidUseOfNull);
    } catch (const AutomationError& error) {
      // Under On Error Resume Next the next statement is the body's first: it runs once, then Next
      // finds no loop to go on with.
      if (!frame_->resume_next) throw;
      err_->set(script_error(error));
      return body_without_loop(s, kForLoopNotInitialized);
    }
    const double step_value = to_double(step);
    const double limit = to_double(to);
    assign(*s.target, from, false);
    // The counter is read and stepped in place when it is a variable (it nearly always is): a
    // variable stays where it is for the whole loop.
    Variant* const variable = storage_of(*s.target);
    for (;;) {
      const double at = variable ? to_double(*variable) : to_double(value_of(eval(*s.target)));
      if (step_value >= 0 ? at > limit : at < limit) break;
      const Flow f = exec_block(s.body);
      if (f == Flow::ExitFor) break;
      if (f == Flow::ExitProc || f == Flow::ExitDo) return f;
      tick();
      if (variable && !variable->is_object()) {
        if (!step_in_place(*variable, step)) *variable = add_values(*variable, step);
      } else {
        assign(*s.target, add_values(value_of(eval(*s.target)), step), false);
      }
    }
    return Flow::Normal;
  }

  // The body of a For or For Each whose header failed under On Error Resume Next: it runs once, and
  // then Next finds no loop to go on with: 92 "For loop not initialized" after For, 451 "Object not
  // a collection" after For Each.
  Flow body_without_loop(const Stmt& s, int next_error) {
    const Flow f = exec_block(s.body);
    if (f == Flow::ExitFor) return Flow::Normal;
    if (f == Flow::Normal) err_->set(AutomationError(vbs_error(next_error), kRuntimeErrorSource, error_text(next_error)));
    return f;
  }

  Flow for_each(const Stmt& s) {
    std::optional<Variant> evaluated = guarded([&] { return eval(*s.value); });
    if (!evaluated) return body_without_loop(s, kObjectNotCollection);
    const Variant collection = std::move(*evaluated);
    if (collection.is_array()) {
      const Variant held = collection;  // the loop walks the array as it was when it began
      for (const Variant& item : held.as_array().elements()) {
        if (const std::optional<Flow> end = each_item(s, item)) return *end;
      }
      return Flow::Normal;
    }
    if (!collection.is_object() || !collection.as_object()) {
      if (!frame_->resume_next) raise_error(kObjectNotCollection);
      return body_without_loop(s, kObjectNotCollection);
    }
    return for_each_object(s, collection.as_object());
  }

  // One round of For Each: the item into the loop variable, then the body. A value when the loop
  // ends there: Normal after Exit For, else how the block left.
  std::optional<Flow> each_item(const Stmt& s, const Variant& item) {
    assign(*s.target, item, item.is_object());
    const Flow f = exec_block(s.body);
    if (f == Flow::ExitFor) return Flow::Normal;
    if (f == Flow::ExitProc || f == Flow::ExitDo) return f;
    tick();
    return std::nullopt;
  }

  Flow for_each_object(const Stmt& s, IDispatch* collection);

  Flow do_loop(const Stmt& s) {
    auto ends = [&](bool failed_ends) {
      if (!s.condition) return false;
      const std::optional<bool> c = guarded_condition(*s.condition);
      return c ? *c == s.until : failed_ends;
    };
    for (;;) {
      if (s.test_first && ends(false)) break;
      const Flow f = exec_block(s.body);
      if (f == Flow::ExitDo) break;
      if (f == Flow::ExitProc || f == Flow::ExitFor) return f;
      if (!s.test_first && ends(true)) break;
      tick();
    }
    return Flow::Normal;
  }

  // The scope's Const and Dim statements, as it begins.
  void declare(const std::vector<const Stmt*>& declarations) {
    for (const Stmt* s : declarations) {
      line_ = s->line;
      dim(*s);
    }
  }

  void dim(const Stmt& s) {
    for (const DimItem& d : s.dims) {
      if (d.value) {
        assign(*d.target, eval(*d.value), false);
      } else if (d.is_array) {
        Variant* place = storage_of(*d.target);
        if (place) init_array(*place, d.bounds);
      }
    }
  }

  void redim(const Stmt& s) {
    for (const DimItem& d : s.dims) {
      Variant* place = storage_of(*d.target);
      if (!place) raise_error(kTypeMismatch);
      if (d.fixed) raise_error(kArrayFixedOrLocked);
      std::vector<ArrayBound> bounds = array_bounds(d.bounds);
      if (s.preserve && place->is_array() && place->as_array().dimensions() > 0) {
        try {
          place->array_for_write().redim_preserve(std::move(bounds));
        } catch (const AutomationError&) {
          raise_error(kSubscriptOutOfRange);
        }
      } else {
        *place = Variant::array(SafeArray(std::move(bounds)));
      }
    }
  }

  // Erase empties the elements of an array declared with bounds and frees a dynamic one.
  void erase(const Stmt& s) {
    Variant* place = storage_of(*s.target);
    if (!place || !place->is_array()) raise_error(kTypeMismatch);
    if (s.fixed_array) {
      for (Variant& element : place->array_for_write().elements()) element = Variant();
    } else {
      *place = Variant::array(SafeArray::unallocated());
    }
  }

  // --- expressions ------------------------------------------------------------------------------
  Variant& global_slot(std::int32_t slot) {
    if (static_cast<std::size_t>(slot) >= globals_.size()) [[unlikely]] grow_globals();
    return globals_[static_cast<std::size_t>(slot)];
  }
  // Execute and ExecuteGlobal add names while the page runs: their slots are made when first used.
  [[gnu::noinline]] void grow_globals() { globals_.grow(table_->size()); }
  const GlobalEntry& global_entry(std::int32_t slot) const { return (*table_)[slot]; }

  // A global that page-level code makes by assigning it exists from then on.
  bool global_exists(std::int32_t slot) const {
    return !global_entry(slot).implicit ||
           (static_cast<std::size_t>(slot) < made_globals_.size() && made_globals_[static_cast<std::size_t>(slot)]);
  }
  void made_global(std::int32_t slot) {
    if (static_cast<std::size_t>(slot) >= made_globals_.size()) made_globals_.resize(table_->size());
    made_globals_[static_cast<std::size_t>(slot)] = true;
  }

  // The default value of an object (its member 0); other values as they are.
  Variant value_of(Variant v) {
    if (!v.is_object()) return v;
    IDispatch* obj = v.as_object();
    if (!obj) raise_error(kObjectVariableNotSet);
    Variant out = invoke_object(obj, DISPID_VALUE, kPropertyGet | kMethod, {});
    if (out.is_object()) return value_of(std::move(out));
    return out;
  }

  Comparison compare(const Variant& a, const Variant& b, const Expr& ea, const Expr& eb) {
    if (const std::optional<WholePair> p = whole_pair(a, b))
      return p->a < p->b ? Comparison::Less : (p->a > p->b ? Comparison::Greater : Comparison::Equal);
    const bool constant = (ea.kind == ExprKind::Literal && ea.numeric_constant) ||
                          (eb.kind == ExprKind::Literal && eb.numeric_constant);
    return compare_values(a, b, CompareMode::Binary,
                          constant ? NumberBesideText::ReadTextAsNumber : NumberBesideText::NumberIsLess);
  }

  static bool relation_holds(Op op, Comparison c) {
    switch (op) {
      case Op::Eq: return c == Comparison::Equal;
      case Op::Ne: return c != Comparison::Equal;
      case Op::Lt: return c == Comparison::Less;
      case Op::Gt: return c == Comparison::Greater;
      case Op::Le: return c != Comparison::Greater;
      case Op::Ge: return c != Comparison::Less;
      default: return false;
    }
  }

  Variant eval(const Expr& e) {
    switch (e.kind) {
      case ExprKind::Literal: return e.value;
      case ExprKind::Name: return eval_name(e);
      case ExprKind::Paren: return eval(*e.left);
      case ExprKind::Member:
        if (is_err_number(e)) return Variant::i4(err_->number());
        return object_call(e, kPropertyGet | kMethod);
      case ExprKind::Call: return eval_call(e, true);
      case ExprKind::Unary: {
        Variant v = value_of(eval(*e.left));
        return e.op == Op::Neg ? negate_value(v) : not_value(v);
      }
      case ExprKind::Binary: return eval_binary(e);
      case ExprKind::New: return new_instance(e);
      case ExprKind::Me: return Variant::object(frame_->me);
      case ExprKind::Missing: return Variant();
    }
    return Variant();
  }

  Variant eval_binary(const Expr& e) {
    if (e.op == Op::Is) {
      const Variant a = eval(*e.left);
      const Variant b = eval(*e.right);
      if (!a.is_object() || !b.is_object()) raise_error(kObjectRequired);
      return Variant::boolean(same_object(a.as_object(), b.as_object()));
    }
    if (e.op == Op::Concat) return concatenation(e);
    const Operand left = leading_operand(*e.left, *e.right);
    const Operand right = operand(*e.right);
    const Variant& a = left.value();
    const Variant& b = right.value();
    if (Variant r = whole_arithmetic(e.op, a, b); !r.is_empty()) return r;
    switch (e.op) {
      case Op::Add: {
        Variant r = add_values(a, b);
        check_string(r);
        return r;
      }
      case Op::Sub: return subtract_values(a, b);
      case Op::Mul: return multiply_values(a, b);
      case Op::Div: return divide_values(a, b);
      case Op::IntDiv: return int_divide_values(a, b);
      case Op::Mod: return modulo_values(a, b);
      case Op::Power: return power_values(a, b);
      case Op::And: return and_values(a, b);
      case Op::Or: return or_values(a, b);
      case Op::Xor: return xor_values(a, b);
      case Op::Eqv: return eqv_values(a, b);
      case Op::Imp: return imp_values(a, b);
      default: {
        const Comparison c = compare(a, b, *e.left, *e.right);
        if (c == Comparison::Null) return Variant::null();
        return Variant::boolean(relation_holds(e.op, c));
      }
    }
  }

  // `a & b & c ...`: the operands' texts appended to one buffer, in the order and with the checks of
  // one `&` after another (each operand evaluated, then its text taken); Null only when all are.
  using ChainOperands = boost::container::small_vector<const Expr*, 16>;
  // The operands of a chain of `&`, last first.
  static ChainOperands chain_operands(const Expr& e) {
    ChainOperands operands;
    const Expr* head = &e;
    while (head->kind == ExprKind::Binary && head->op == Op::Concat) {
      operands.push_back(head->right.get());
      head = head->left.get();
    }
    operands.push_back(head);
    return operands;
  }
  // Appends the text `&` takes of a value; false for Null, which adds nothing.
  static bool append_text(String& text, const Variant& v) {
    switch (v.type()) {
      case VarType::Null: return false;
      case VarType::String: text += v.as_string(); break;
      case VarType::I2: append_whole_number(text, v.as_i2()); break;
      case VarType::I4: append_whole_number(text, v.as_i4()); break;
      default: text += to_text(v); break;
    }
    return true;
  }

  Variant concatenation(const Expr& e) {
    const ChainOperands operands = chain_operands(e);
    String text;
    bool all_null = true;
    auto append = [&](const Variant& v) { all_null &= !append_text(text, v); };
    // The first two are both evaluated before either is read as text, as in a single `&`. Each
    // piece is read where it is kept when nothing can change it before it is appended.
    const Operand first = leading_operand(*operands.back(), *operands[operands.size() - 2]);
    const Operand second = operand(*operands[operands.size() - 2]);
    const Variant& a = first.value();
    const Variant& b = second.value();
    // Most chains end in a few short pieces: room for them now saves growing the text again.
    text.reserve((a.is_string() ? a.as_string().size() : 0) + (b.is_string() ? b.as_string().size() : 0) +
                 16 * (operands.size() - 1));
    append(a);
    append(b);
    check_length(text);
    for (std::size_t i = operands.size() - 2; i-- > 0;) {
      append(operand(*operands[i]).value());
      check_length(text);
    }
    if (all_null) return Variant::null();
    return Variant::string(std::move(text));
  }

  // `s = s & a & b ...` where s holds a text and the other operands have no effects (literals,
  // variables holding no object, operators on those): the pieces are appended to s where it is, not
  // copied with it into a new text. Every piece is taken before s changes, so an error leaves s as
  // it was, as the assignment would. False when the statement is not of that form.
  bool append_in_place(const Expr& target, const Expr& value) {
    if (value.kind != ExprKind::Binary || value.op != Op::Concat || target.kind != ExprKind::Name) return false;
    const ChainOperands operands = chain_operands(value);
    const Expr& head = *operands.back();
    if (head.kind != ExprKind::Name || head.res.scope != target.res.scope || head.res.slot != target.res.slot)
      return false;
    Variant* place = const_cast<Variant*>(variable_in_place(target));
    if (!place || !place->is_string()) return false;
    for (std::size_t i = 0; i + 1 < operands.size(); ++i)
      if (!without_effects(*operands[i])) return false;
    String pieces;
    for (std::size_t i = operands.size() - 1; i-- > 0;) {
      append_text(pieces, value_of(eval(*operands[i])));
      if ((place->as_string().size() + pieces.size()) * 2 > limits_.max_memory_bytes) memory_exceeded();
    }
    place->string_storage()->append(pieces);
    return true;
  }
  // True when evaluating `e` can change nothing: a literal, a constant, a variable holding no object,
  // or an operator on those.
  bool without_effects(const Expr& e) {
    switch (e.kind) {
      case ExprKind::Literal: return true;
      case ExprKind::Name: return plain_value(e) != nullptr;
      case ExprKind::Paren:
      case ExprKind::Unary: return without_effects(*e.left);
      case ExprKind::Binary: return e.op != Op::Is && without_effects(*e.left) && without_effects(*e.right);
      default: return false;
    }
  }

  // The value of an operand: read in place when it is a literal, a constant or a variable holding no
  // object (evaluating those has no effect), else evaluated.
  struct Operand {
    const Variant* in_place;
    Variant held;
    const Variant& value() const { return in_place ? *in_place : held; }
  };
  Operand operand(const Expr& e) {
    if (const Variant* v = plain_value(e)) return Operand{v, Variant()};
    return evaluated(e);
  }
  // The left operand of an operator: read in place only when the right one cannot change it before
  // the operator takes both (a literal or a constant nothing changes).
  Operand leading_operand(const Expr& left, const Expr& right) {
    if (left.kind == ExprKind::Literal || (left.kind == ExprKind::Name && left.res.scope == Scope::Constant) ||
        plain_value(right))
      return operand(left);
    return evaluated(left);
  }
  Operand evaluated(const Expr& e) {
    Operand out{nullptr, eval(e)};
    if (out.held.is_object()) out.held = value_of(std::move(out.held));
    return out;
  }
  const Variant* plain_value(const Expr& e) {
    if (e.kind == ExprKind::Literal) return &e.value;
    if (e.kind == ExprKind::Name && e.res.scope == Scope::Constant) return e.res.constant;
    const Variant* v = variable_in_place(e);
    return v && !v->is_object() ? v : nullptr;
  }
  // The value a variable's name stands for, where it is kept; null for any other expression.
  const Variant* variable_in_place(const Expr& e) {
    if (e.kind != ExprKind::Name) return nullptr;
    if (other_ && other_name(e) != DISPID_UNKNOWN) return nullptr;  // the other program's
    Found found;
    const Resolution& r = resolution_of(e, found, false);
    switch (r.scope) {
      case Scope::Local: return &frame_->slots[r.slot].target();
      case Scope::Global:
        if (global_entry(r.slot).proc) return nullptr;
        return &global_slot(r.slot).target();
      case Scope::Field: return &frame_->me->fields()[static_cast<std::size_t>(r.slot)].target();
      default: return nullptr;
    }
  }

  // Room for where resolution_at_run() finds a name, made only when it looks one up: most names are
  // resolved when the code compiles, and their lookups need none.
  class Found {
   public:
    const Resolution& at(Scope scope, std::int32_t slot) {
      Resolution& r = place_.emplace();
      r.scope = scope;
      r.slot = slot;
      return r;
    }

   private:
    std::optional<Resolution> place_;
  };

  // Where a name lives now. A name resolved Late or Undefined is looked up as the run stands: the
  // procedure's local once it exists, else the page's global of that name (Execute and ExecuteGlobal
  // add globals while the page runs; before the first, the globals are those the compiler knew), else
  // the local, which `assigning` makes.
  const Resolution& resolution_of(const Expr& e, Found& found, bool assigning) {
    const Resolution& r = e.res;
    if (r.scope != Scope::Late && r.scope != Scope::Undefined) [[likely]] return r;
    return resolution_at_run(e, found, assigning);
  }
  [[gnu::noinline]] const Resolution& resolution_at_run(const Expr& e, Found& found, bool assigning) {
    const Resolution& r = e.res;
    if (r.scope == Scope::Late && frame_->made[r.slot]) {
      return found.at(Scope::Local, r.slot);
    }
    std::int32_t g = r.global;
    if (g < 0 && own_table_) g = table_->find(e.name);
    if (g >= 0 && global_exists(g)) {
      return found.at(Scope::Global, g);
    }
    if (r.scope == Scope::Undefined) return r;
    if (assigning) frame_->made[r.slot] = true;
    return found.at(Scope::Local, r.slot);
  }

  static bool same_object(IDispatch* a, IDispatch* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    void* ua = nullptr;
    void* ub = nullptr;
    a->QueryInterface(IID_IUnknown, &ua);
    b->QueryInterface(IID_IUnknown, &ub);
    if (ua) static_cast<IUnknown*>(ua)->Release();
    if (ub) static_cast<IUnknown*>(ub)->Release();
    return ua == ub;
  }

  Variant eval_name(const Expr& e) {
    if (other_) {
      if (const DispId id = other_name(e); id != DISPID_UNKNOWN) return call_other(id, kPropertyGet | kMethod, {});
    }
    Found found;
    const Resolution& r = resolution_of(e, found, false);
    switch (r.scope) {
      case Scope::Local: return frame_->slots[r.slot].value();
      case Scope::Global: {
        const GlobalEntry& g = global_entry(r.slot);
        if (g.proc) return call_procedure(*g.proc, nullptr, {}, true);
        return global_slot(r.slot).value();
      }
      case Scope::Field: return frame_->me->fields()[static_cast<std::size_t>(r.slot)].value();
      case Scope::MemberProc: return invoke_class_member(*frame_->me, r.slot, kPropertyGet | kMethod, {});
      case Scope::Builtin: return call_builtin(*r.builtin, {}, e.name);
      case Scope::Constant: return *r.constant;
      case Scope::Intrinsic:
        if (r.intrinsic == Intrinsic::Err) return Variant::object(err_.get());
        raise_error(kWrongArgumentCount);
      case Scope::Undefined: raise_error(kVariableUndefined, error_text(kVariableUndefined) + u": '" + e.name + u"'");
      case Scope::Late:
      case Scope::Unresolved: break;
    }
    raise_error(kVariableUndefined);
  }

  // The storage of a variable (or array element) an expression names; null when it names none.
  Variant* storage_of(const Expr& e) {
    switch (e.kind) {
      case ExprKind::Name: {
        if (other_ && other_name(e) != DISPID_UNKNOWN) return nullptr;  // the other program's
        Found found;
        const Resolution& r = resolution_of(e, found, true);
        switch (r.scope) {
          case Scope::Local: return &frame_->slots[r.slot].target();
          case Scope::Global:
            if (global_entry(r.slot).proc || global_entry(r.slot).host_object) return nullptr;
            if (global_entry(r.slot).implicit) made_global(r.slot);
            return &global_slot(r.slot).target();
          case Scope::Field: return &frame_->me->fields()[static_cast<std::size_t>(r.slot)].target();
          default: return nullptr;
        }
      }
      case ExprKind::Call: return element_storage(e);
      default: return nullptr;
    }
  }

  // The element `a(i, j)` names, for writing: the array is unshared first.
  Variant* element_storage(const Expr& call) {
    if (call.left->kind != ExprKind::Name) return nullptr;
    Variant* place = storage_of(*call.left);
    if (!place || !place->is_array()) return nullptr;
    const Indexes index = indexes(call.args);
    Variant* element = place->array_for_write().at(index);
    if (!element) raise_error(kSubscriptOutOfRange);
    return element;
  }

  // A value made where it is wanted: `list.emplace_back(Evaluated{...})` evaluates straight into
  // the list's new element, with no temporary moved in and destroyed.
  struct Evaluated {
    Interpreter& self;
    const Expr& e;
    operator Variant() const { return self.eval(e); }
  };

  // Arguments as an Invoke or a procedure receives them: variables by reference.
  void eval_args(const std::vector<ExprPtr>& args, Arguments& out) {
    out.reserve(args.size());
    for (const ExprPtr& a : args) {
      if ((a->kind == ExprKind::Name && !a->res.page_constant) || a->kind == ExprKind::Call) {
        if (Variant* place = storage_of(*a)) {
          out.emplace_back(Variant::ref(*place));
          continue;
        }
      }
      out.emplace_back(Evaluated{*this, *a});
    }
  }

  Variant eval_call(const Expr& e, bool want_value) {
    const Expr& callee = *e.left;
    Arguments args;
    if (callee.kind == ExprKind::Name) {
      Found found;
      const Resolution& r = resolution_of(callee, found, false);
      switch (r.scope) {
        case Scope::Global: {
          const GlobalEntry& g = global_entry(r.slot);
          if (g.proc) {
            eval_args(e.args, args);
            return call_procedure(*g.proc, nullptr, args, want_value, /*own_args=*/true);
          }
          break;
        }
        case Scope::MemberProc:
          eval_args(e.args, args);
          return invoke_class_member(*frame_->me, r.slot, kMethod | kPropertyGet, args);
        case Scope::Builtin:
          eval_args(e.args, args);
          for (std::size_t i = 0; i < args.size(); ++i)  // the library tells a left-out argument from Empty
            if (e.args[i]->kind == ExprKind::Missing) args[i] = missing_argument();
          return call_builtin(*r.builtin, args, callee.name);
        case Scope::Intrinsic: return intrinsic(r.intrinsic, e);
        case Scope::Constant: raise_error(kTypeMismatch, error_text(kTypeMismatch) + u": '" + callee.name + u"'");
        default: break;
      }
      if (other_) {
        if (const DispId id = other_name(callee); id != DISPID_UNKNOWN) {
          eval_args(e.args, args);
          return call_other(id, kMethod | kPropertyGet, args);
        }
      }
      if (r.scope == Scope::Undefined) raise_error(kTypeMismatch, error_text(kTypeMismatch) + u": '" + callee.name + u"'");
      if (Variant* place = storage_of(callee)) {
        if (place->is_object()) {
          eval_args(e.args, args);
          return invoke_object(place->as_object(), DISPID_VALUE, kMethod | kPropertyGet, args);
        }
        return index_value(*place, e);
      }
    }
    if (callee.kind == ExprKind::Member) return object_call(e, kMethod | kPropertyGet);
    Variant target = eval(callee);
    if (target.is_object()) {
      eval_args(e.args, args);
      return invoke_object(target.as_object(), DISPID_VALUE, kMethod | kPropertyGet, args);
    }
    return index_value(target, e);
  }

  // v(...) on a variable that holds no array, and a call of a name that is no procedure ("Call
  // Nowhere()"), are type mismatches that name it.
  Variant index_value(const Variant& target, const Expr& call) {
    if (!target.is_array()) {
      if (call.left->kind == ExprKind::Name)
        raise_error(kTypeMismatch, error_text(kTypeMismatch) + u": '" + call.left->name + u"'");
      if (call.args.empty()) return target;
      raise_error(kTypeMismatch);
    }
    const Indexes index = indexes(call.args);
    const Variant* element = target.as_array().at(index);
    if (!element) raise_error(kSubscriptOutOfRange);
    return *element;
  }

  Indexes indexes(const std::vector<ExprPtr>& args) {
    Indexes out;
    for (const ExprPtr& a : args) out.push_back(to_int32(value_of(eval(*a))));
    return out;
  }

  static Indexes indexes(std::span<Variant> args) {
    Indexes out;
    for (const Variant& a : args) out.push_back(to_int32(a.target()));
    return out;
  }

  void call_statement(const Expr& target) {
    switch (target.kind) {
      case ExprKind::Call: eval_call(target, false); return;
      case ExprKind::Member: object_call(target, kMethod); return;
      case ExprKind::Name: {
        if (other_) {
          if (const DispId id = other_name(target); id != DISPID_UNKNOWN) {
            call_other(id, kMethod, {});
            return;
          }
        }
        Found found;
        const Resolution& r = resolution_of(target, found, false);
        if (r.scope == Scope::Global && global_entry(r.slot).proc) {
          call_procedure(*global_entry(r.slot).proc, nullptr, {}, false);
          return;
        }
        if (r.scope == Scope::MemberProc || r.scope == Scope::Builtin) {
          eval_name(target);
          return;
        }
        if (r.scope == Scope::Intrinsic && r.intrinsic != Intrinsic::Err) raise_error(kWrongArgumentCount);
        Variant v = eval_name(target);
        if (v.is_object() && v.as_object()) {
          invoke_object(v.as_object(), DISPID_VALUE, kMethod, {});
          return;
        }
        raise_error(kTypeMismatch, error_text(kTypeMismatch) + u": '" + target.name + u"'");
      }
      default: eval(target); return;
    }
  }

  // The object of a member expression: the value before the '.', or the With object.
  IDispatch* member_object(const Expr& member) {
    // A variable is read where it is kept; anything else is evaluated into `holder`.
    Variant holder;
    const Variant* place = nullptr;
    if (!member.left) {
      if (member.res.slot < 0) raise_error(kInvalidReference);  // `.x` outside any With
      place = member.res.scope == Scope::Global ? &global_slot(member.res.slot) : &frame_->slots[member.res.slot];
    } else if (!(place = variable_in_place(*member.left))) {
      holder = eval(*member.left);
      place = &holder;
    }
    const Variant& v = place->target();
    if (!v.is_object()) raise_error(kObjectRequired, error_text(kObjectRequired) + u": '" + member_name_of(member) + u"'");
    IDispatch* obj = v.as_object();
    if (!obj) raise_error(kObjectVariableNotSet);
    // The call may drop the variable or the temporary: keep the object alive until the call ends.
    keep_alive_.emplace_back(obj);
    return obj;
  }

  static String member_name_of(const Expr& member) {
    if (member.left && member.left->kind == ExprKind::Name) return member.left->name;
    return member.name;
  }

  // The run's own class instance behind `obj`, or null. ClassInstance is final, so its dynamic type
  // tells; that is a fraction of a dynamic_cast, and every call on an object asks. Its type_info is
  // one object in the program (its key function is in class_instance.cc, linked with the
  // interpreter), so the addresses compare where type_info's == would compare the names' text.
  static ClassInstance* own_instance(IDispatch* obj) {
    return obj && &typeid(*obj) == &typeid(ClassInstance) ? static_cast<ClassInstance*>(obj) : nullptr;
  }

  // Calls member `e.name` of `obj`; the member id is kept on the node for the next call on the same
  // kind of object.

  // Lets go of what member_object() kept past `mark` when the call ends, however it ends. One at a
  // time, each off the list before it goes: a last reference may run Class_Terminate, whose own calls
  // use the list.
  struct ReleaseKept {
    Interpreter& self;
    std::size_t mark;
    ~ReleaseKept() {
      while (self.keep_alive_.size() > mark) {
        ComPtr<IDispatch> last = std::move(self.keep_alive_.back());
        self.keep_alive_.pop_back();
      }
    }
  };

  // `Err.Number`, the usual test after a statement under On Error Resume Next, is read without a
  // call once the member is known to be Number: the first read looks it up as any member does.
  bool is_err_number(const Expr& e) const {
    return e.left && e.left->kind == ExprKind::Name && e.left->res.scope == Scope::Intrinsic &&
           e.left->res.intrinsic == Intrinsic::Err && err_type_ && e.cached_type == err_type_ && e.cached_id == 0;
  }

  // `obj.Member` or `obj.Member(args)`. A failure of the call itself goes to `failure` when one is
  // given, and the result is then Empty; any other error is thrown.
  Variant object_call(const Expr& e, std::uint16_t flags, std::optional<AutomationError>* failure = nullptr) {
    if (e.kind == ExprKind::Member) {
      IDispatch* obj = member_object(e);
      return invoke_member(obj, e, flags, {}, failure);
    }
    ReleaseKept release{*this, keep_alive_.size()};  // also when an argument fails
    IDispatch* obj = member_object(*e.left);
    Arguments args;
    eval_args(e.args, args);
    return invoke_member(obj, *e.left, flags, args, failure);
  }

  Variant invoke_member(IDispatch* obj, const Expr& e, std::uint16_t flags, std::span<Variant> args,
                        std::optional<AutomationError>* failure = nullptr) {
    ReleaseKept release{*this, keep_alive_.empty() ? 0 : keep_alive_.size() - 1};
    if (auto* inst = own_instance(obj)) return invoke_class_member(*inst, member_id(obj, e) - 1, flags, args);
    return invoke_held(obj, member_id(obj, e), flags, args, failure);  // member_object() holds it
  }

  // The member id of `e.name` on `obj`: a class's member index + 1 (its private members only from
  // inside), else what GetIDsOfNames says, kept on the node for the next object of the same type.
  DispId member_id(IDispatch* obj, const Expr& e) {
    if (auto* inst = own_instance(obj)) {
      const std::int32_t m = inst->decl().find(e.name);
      if (m < 0 || (!inst->decl().members[static_cast<std::size_t>(m)].is_public && frame_->me != inst))
        raise_error(kObjectDoesNotSupportMember, error_text(kObjectDoesNotSupportMember) + u": '" + e.name + u"'");
      return m + 1;
    }
    const InterfaceDesc* desc = nullptr;
    if (obj->GetTypeInfo(0, &desc) != S_OK) desc = nullptr;
    DispId id;
    if (desc && e.cached_type == desc) {
      id = e.cached_id;
    } else {
      id = DISPID_UNKNOWN;
      if (failed(obj->GetIDsOfNames(e.name, &id)))
        raise_error(kObjectDoesNotSupportMember, error_text(kObjectDoesNotSupportMember) + u": '" + e.name + u"'");
      if (desc) {
        e.cached_type = desc;
        e.cached_id = id;
      }
    }
    return id;
  }

  Variant invoke_object(IDispatch* obj, DispId id, std::uint16_t flags, std::span<Variant> args) {
    if (!obj) raise_error(kObjectVariableNotSet);
    if (auto* inst = own_instance(obj)) {
      if (id == DISPID_VALUE) {
        if (inst->decl().default_member < 0) raise_error(kObjectDoesNotSupportMember);
        return invoke_class_member(*inst, inst->decl().default_member, flags, args);
      }
      return invoke_class_member(*inst, id - 1, flags, args);
    }
    ComPtr<IDispatch> hold(obj);
    return invoke_held(obj, id, flags, args);
  }

  // A call on an object that is no class instance of the run, which the caller keeps alive until the
  // call ends.
  Variant invoke_held(IDispatch* obj, DispId id, std::uint16_t flags, std::span<Variant> args,
                      std::optional<AutomationError>* failure = nullptr) {
    if (!obj) throw AutomationError::object_not_set();
    Variant out;
    ExceptionInfo excep;
    const HResult hr = obj->Invoke(id, flags, args, &out, &excep, nullptr);
    if (failed(hr)) [[unlikely]] return invoke_failed(obj, id, flags, args, invoke_error(hr, excep), failure);
    // The run's own Err writes nothing, ends nothing and takes no time: the limits are as they were.
    if (obj != err_.get()) host_.check_limits();
    check_string(out);  // a member's text (a whole file read at once) counts as soon as it comes
    return out;
  }
  // The error a failed Invoke reports, as the late-bound calls of the platform raise it.
  static AutomationError invoke_error(HResult hr, ExceptionInfo& excep) {
    if (hr == DISP_E_EXCEPTION) return AutomationError(excep.scode, std::move(excep.source), std::move(excep.description));
    return AutomationError(hr);
  }
  // A call that failed is thrown once, from here, rather than thrown, caught and thrown again; or
  // handed to `failure`.
  [[gnu::noinline]] Variant invoke_failed(IDispatch* obj, DispId id, std::uint16_t flags, std::span<Variant> args,
                                          AutomationError error, std::optional<AutomationError>* failure) {
    auto fail = [&]() -> Variant {
      if (!failure) throw error;
      *failure = std::move(error);
      return Variant();
    };
    // `rs.Fields("x")`: a member without parameters, given arguments, passes them to the default
    // member of the object it gives.
    if (args.empty() || (flags & (kPropertyPut | kPropertyPutRef)) || error.number() != DISP_E_BADPARAMCOUNT) return fail();
    Variant holder = tavrelle::invoke(obj, id, kPropertyGet | kMethod, {});
    if (!holder.is_object() || !holder.as_object()) return fail();
    Variant out = invoke_object(holder.as_object(), DISPID_VALUE, flags, args);
    host_.check_limits();
    return out;
  }

  // `target(index) = value` on member `id` of `obj`. When the member takes no index, the value goes
  // to the default member of the object the member gives (`Session.Contents("k") = v`,
  // `obj.Items(k) = v`); when it takes the index but has no put, to the default member of the object
  // it gives for that index (`rs("name") = v`).
  void put_indexed(IDispatch* obj, DispId id, bool is_set, std::span<Variant> index, Variant value) {
    const std::uint16_t put = is_set ? kPropertyPutRef : kPropertyPut;
    Arguments args(index.begin(), index.end());
    args.push_back(value);
    try {
      invoke_object(obj, id, put, args);
      return;
    } catch (const AutomationError& e) {
      if (index.empty() || !refuses_put(e.number())) throw;
      if (Variant holder = object_or_empty(obj, id, {}); !holder.is_empty()) {
        put_indexed(holder.as_object(), DISPID_VALUE, is_set, index, std::move(value));
        return;
      }
      if (Variant holder = object_or_empty(obj, id, index); !holder.is_empty()) {
        put_indexed(holder.as_object(), DISPID_VALUE, is_set, {}, std::move(value));
        return;
      }
      throw;
    }
  }

  // What a member refusing a put with these arguments raises.
  static bool refuses_put(HResult hr) {
    const int code = vbs_error_number(hr);
    return code == kObjectDoesNotSupportMember || code == kWrongArgumentCount || code == kIllegalAssignment;
  }

  // The object member `id` gives for `args`; Empty when it gives none or refuses the arguments.
  Variant object_or_empty(IDispatch* obj, DispId id, std::span<Variant> args) {
    if (auto* inst = own_instance(obj)) {
      // A class member is called only when it takes exactly these arguments: a Sub is no getter.
      const std::int32_t m = id == DISPID_VALUE ? inst->decl().default_member : id - 1;
      if (m < 0 || static_cast<std::size_t>(m) >= inst->decl().members.size()) return Variant();
      const ClassMember& member = inst->decl().members[static_cast<std::size_t>(m)];
      const Procedure* get = member.get ? member.get : member.method;
      if (member.field < 0 && (!get || get->kind == ProcKind::Sub || get->params.size() != args.size())) return Variant();
    }
    try {
      Variant out = invoke_object(obj, id, kPropertyGet | kMethod, args);
      if (out.is_object() && out.as_object()) return out;
    } catch (const AutomationError&) {
    }
    return Variant();
  }

  // A run-time error of a library function is reported with the function's name as the page spells
  // it ("Type mismatch: 'CInt'"); Err.Description keeps the error's text alone.
  Variant call_builtin(const Builtin& b, std::span<Variant> args, const String& spelled) {
    try {
      if (args.size() < b.min_args || args.size() > b.max_args) raise_error(kWrongArgumentCount);
      CallContext context{host_};
      Variant out = b.call(context, args);
      check_string(out);
      return out;
    } catch (const AutomationError& e) {
      const int code = vbs_error_number(e.number());
      if (code == 0 || e.source() != kRuntimeErrorSource || e.description() != error_text(code)) throw;
      raise_error(code, e.description() + u": '" + spelled + u"'");
    }
  }

  Variant intrinsic(Intrinsic which, const Expr& call) {
    if (which == Intrinsic::Err) {
      Arguments args;
      eval_args(call.args, args);
      return invoke_object(err_.get(), DISPID_VALUE, kPropertyGet | kMethod, args);
    }
    if (call.args.size() != 1) raise_error(kWrongArgumentCount);
    const Variant arg = value_of(eval(*call.args[0]));
    if (which == Intrinsic::GetRef) return get_ref(text_of(arg));
    const String source = text_of(arg);
    if (table_ == &program_.globals) {
      own_table_ = std::make_unique<GlobalTable>(program_.globals);
      table_ = own_table_.get();
    }
    const bool global = which == Intrinsic::ExecuteGlobal;
    const ClassDecl* me_class = !global && frame_->me ? &frame_->me->decl() : nullptr;
    FrameAdditions* added = nullptr;
    if (!global && frame_->proc) {
      if (!frame_->added) {
        frame_->added = std::make_unique<FrameAdditions>();
        frame_->added->names = frame_->proc->local_names;
        frame_->added->own_slots = frame_->slots;
      }
      added = frame_->added.get();
    }
    std::unique_ptr<Fragment> fragment;
    try {
      fragment = compile_fragment(source, which == Intrinsic::Eval, *own_table_, added ? &added->names : nullptr,
                                  added ? std::span<const std::int32_t>(frame_->proc->late_slots) : std::span<const std::int32_t>(),
                                  me_class, program_.program.option_explicit);
    } catch (const SyntaxError& e) {
      raise_error(e.code);
    }
    globals_.grow(table_->size());
    Fragment& f = *fragment;
    fragments_.push_back(std::move(fragment));
    // Inside a procedure the fragment runs on a view of the frame: its slots refer to the procedure's
    // own and to the variables fragments added, in the order of the names it was compiled against.
    std::unique_ptr<Variant[]> view;
    Variant* const frame_slots = frame_->slots;
    if (added) {
      const std::size_t own = static_cast<std::size_t>(frame_->proc->frame_size);
      while (own + added->values.size() < added->names.size()) added->values.emplace_back();
      view.reset(new Variant[std::max<std::size_t>(added->names.size(), 1)]);
      for (std::size_t i = 0; i < own; ++i) view[i] = Variant::ref(added->own_slots[i]);
      for (std::size_t i = 0; i < added->values.size(); ++i) view[own + i] = Variant::ref(added->values[i]);
      frame_->slots = view.get();
    }
    struct RestoreSlots {
      Frame* frame;
      Variant* slots;
      ~RestoreSlots() { frame->slots = slots; }
    } restore_slots{frame_, frame_slots};
    if (which == Intrinsic::Eval) return eval(*f.expression).value();
    if (global) {
      Frame top;
      Frame* saved = frame_;
      frame_ = &top;
      frames_.push_back(&top);
      struct Restore {
        Interpreter& self;
        Frame* saved;
        ~Restore() {
          self.frame_ = saved;
          self.frames_.pop_back();
        }
      } restore{*this, saved};
      declare(f.program.declarations);
      exec_block(f.program.body);
    } else {
      const bool resume = frame_->resume_next;
      declare(f.program.declarations);
      exec_block(f.program.body);
      frame_->resume_next = resume;
    }
    return Variant();
  }

  Variant get_ref(const String& name);

  Variant new_instance(const Expr& e) {
    // New RegExp is the language's own, even where the page declares a class of that name.
    if (names_equal(e.name, "RegExp")) return Variant::object(create_regexp());
    const GlobalEntry& g = global_entry(e.class_slot);
    if (!g.cls) raise_error(kClassNotDefined, error_text(kClassNotDefined) + u": '" + e.name + u"'");
    auto inst = ComPtr<ClassInstance>::adopt(new ClassInstance(*g.cls, link_));
    instances_.insert(inst.get());
    for (const ClassMember& m : g.cls->members) {
      if (m.field >= 0 && m.field_is_array) init_array(inst->fields()[static_cast<std::size_t>(m.field)], m.field_bounds);
    }
    if (g.cls->initialize) call_procedure(*g.cls->initialize, inst.get(), {}, false);
    return Variant::object(inst.get());
  }

  void init_array(Variant& place, const std::vector<ExprPtr>& bounds) {
    if (bounds.empty()) {
      place = Variant::array(SafeArray::unallocated());
      return;
    }
    place = Variant::array(SafeArray(array_bounds(bounds)));
  }

  std::vector<ArrayBound> array_bounds(const std::vector<ExprPtr>& bounds) {
    std::vector<ArrayBound> out;
    std::size_t elements = 1;
    for (const ExprPtr& b : bounds) {
      const std::int32_t upper = to_int32(value_of(eval(*b)));
      if (upper < -1) raise_error(kSubscriptOutOfRange);
      out.push_back(ArrayBound{0, static_cast<std::uint32_t>(upper + 1)});
      elements *= static_cast<std::size_t>(upper + 1);
      if (elements > limits_.max_memory_bytes / sizeof(Variant)) memory_exceeded();
    }
    return out;
  }

 public:
  // --- calls ------------------------------------------------------------------------------------
  // `own_args`: the arguments are the run's own temporaries, so a value passed by value is moved into
  // its parameter rather than copied (a component's arguments are left as they are).
  Variant call_procedure(const Procedure& p, ClassInstance* me, std::span<Variant> args, bool want_value,
                         bool own_args = false) {
    if (args.size() != p.params.size()) raise_error(kWrongArgumentCount);
    // Too deep is the run-time error 28, which On Error Resume Next in a caller catches as any other:
    // the calls are already undone to there, so the stack has room again.
    if (++depth_ > limits_.max_call_depth || static_cast<char*>(__builtin_frame_address(0)) < stack_floor_) {
      --depth_;
      raise_error(kOutOfStackSpace);
    }
    tick();
    FrameSlots slots(static_cast<std::size_t>(std::max(p.frame_size, 1)));
    boost::container::small_vector<bool, 8> made(p.late_slots.empty() ? 0 : static_cast<std::size_t>(p.frame_size));
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (!p.params[i].by_val && args[i].is_ref()) {
        slots.bind(Variant::ref(args[i].target()));
      } else if (own_args && !args[i].is_ref()) {
        slots.bind(std::move(args[i]));
      } else {
        slots.bind(args[i].target());
      }
    }
    slots.fill();
    Frame frame;
    frame.proc = &p;
    frame.slots = slots.data();
    frame.me = me;
    frame.made = made.data();
    ComPtr<ClassInstance> hold_me(me);
    Frame* caller = frame_;
    const int caller_line = line_;
    frame_ = &frame;
    frames_.push_back(&frame);
    // An error leaving the procedure keeps the line where it happened, for the report: the caller's
    // line comes back only when the body ends normally, below.
    struct Restore {
      Interpreter& self;
      Frame* caller;
      ~Restore() {
        self.frame_ = caller;
        self.frames_.pop_back();
        --self.depth_;
      }
    } restore{*this, caller};
    declare(p.declarations);
    exec_block(p.body);
    line_ = caller_line;
    if (!want_value || p.result_slot < 0) return Variant();
    return std::move(slots[static_cast<std::size_t>(p.result_slot)].target());
  }

 private:
  // --- assignment -------------------------------------------------------------------------------
  void assign(const Expr& target, Variant value, bool is_set) {
    if (is_set) {
      if (!value.is_object()) raise_error(kObjectRequired);
    } else if (value.is_object()) {
      value = value_of(std::move(value));
    }
    switch (target.kind) {
      case ExprKind::Name: {
        if (other_) {
          if (const DispId id = other_name(target); id != DISPID_UNKNOWN) {  // the other program's variable
            Variant arg[1] = {std::move(value)};
            call_other(id, is_set ? kPropertyPutRef : kPropertyPut, arg);
            return;
          }
        }
        Found found;
        const Resolution& r = resolution_of(target, found, true);
        switch (r.scope) {
          case Scope::Local: frame_->slots[r.slot].target() = std::move(value); return;
          case Scope::Global: {
            const GlobalEntry& g = global_entry(r.slot);
            if (g.proc || g.cls || g.host_object) refuse_assignment(target);
            if (g.implicit) made_global(r.slot);
            global_slot(r.slot).target() = std::move(value);
            return;
          }
          case Scope::Field: frame_->me->fields()[static_cast<std::size_t>(r.slot)].target() = std::move(value); return;
          case Scope::MemberProc: {
            Variant arg[1] = {std::move(value)};
            invoke_class_member(*frame_->me, r.slot, is_set ? kPropertyPutRef : kPropertyPut, arg);
            return;
          }
          case Scope::Undefined:
            raise_error(kVariableUndefined, error_text(kVariableUndefined) + u": '" + target.name + u"'");
          default: refuse_assignment(target);
        }
      }
      case ExprKind::Member: {
        IDispatch* obj = member_object(target);
        Variant arg[1] = {std::move(value)};
        invoke_member(obj, target, is_set ? kPropertyPutRef : kPropertyPut, arg);
        return;
      }
      case ExprKind::Call: {
        const Expr& callee = *target.left;
        Arguments args;
        if (callee.kind == ExprKind::Member) {
          ReleaseKept release{*this, keep_alive_.size()};
          IDispatch* obj = member_object(callee);
          eval_args(target.args, args);
          put_indexed(obj, member_id(obj, callee), is_set, args, std::move(value));
          return;
        }
        if (callee.kind == ExprKind::Name && callee.res.scope == Scope::MemberProc) {
          eval_args(target.args, args);
          put_indexed(frame_->me, callee.res.slot + 1, is_set, args, std::move(value));
          return;
        }
        Variant* place = callee.kind == ExprKind::Name ? storage_of(callee) : nullptr;
        Variant holder;
        if (!place) {
          holder = eval(callee);
          place = &holder;
        }
        if (place->is_object()) {
          ComPtr<IDispatch> hold(place->as_object());
          eval_args(target.args, args);
          put_indexed(place->as_object(), DISPID_VALUE, is_set, args, std::move(value));
          return;
        }
        Variant* element = element_storage(target);
        if (!element) raise_error(kTypeMismatch);
        *element = std::move(value);
        return;
      }
      default: raise_error(kIllegalAssignment);
    }
  }

  static constexpr int kTickInterval = 1024;

  // The lowest frame address a call may have: the thread's stack less a reserve for the calls a
  // procedure makes (the library, components). Stacks grow down on every platform this runs on.
  // A thread's stack does not move, so it is asked once per thread (on the main thread the C
  // library reads the process's memory map to answer, which costs more than a small page).
  static char* stack_floor() {
    static thread_local char* const floor = read_stack_floor();
    return floor;
  }
  static char* read_stack_floor() {
    pthread_attr_t attr;
    void* base = nullptr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return nullptr;
    pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    constexpr std::size_t kReserve = std::size_t{512} << 10;
    return size > 2 * kReserve ? static_cast<char*>(base) + kReserve : static_cast<char*>(base) + size / 2;
  }
  char* stack_floor_ = nullptr;

  const CompiledProgram& program_;
  ScriptHost& host_;
  const RunLimits& limits_;
  const GlobalTable* table_;
  std::unique_ptr<GlobalTable> own_table_;  // once Execute or ExecuteGlobal added names
  GlobalSlots globals_;
  std::vector<std::unique_ptr<Fragment>> fragments_;
  std::vector<ComPtr<IDispatch>> keep_alive_;
  std::shared_ptr<RunLink> link_;
  ComPtr<ErrObject> err_;
  const InterfaceDesc* err_type_ = nullptr;  // Err's member ids, as member_id() keeps them on a node
  Frame* frame_ = nullptr;
  boost::container::small_vector<Frame*, 16> frames_;  // every active frame, for the memory count
  std::unordered_set<ClassInstance*> instances_;
  std::vector<bool> made_globals_;  // by slot: the implicit globals page-level code has assigned
  std::shared_ptr<host::PageMemory> memory_ = host::PageMemory::current();  // what host collections hold
  std::size_t script_bytes_ = 0;   // what the script's own values held at the last count
  std::size_t memory_period_ = 1;  // periods of kTickInterval between two memory counts
  std::size_t periods_ = 0;
  std::size_t host_index_ = 0;
  std::size_t depth_ = 0;
  IDispatch* other_ = host_.other_globals();  // the other program's names, on a page in two languages
  ComPtr<IDispatch> page_names_;               // this program's, for the other
  int ticks_ = kTickInterval;
  int line_ = 0;
};

namespace {

// What GetRef returns: an object whose default member calls a page-level procedure.
class ProcedureRef final : public ScriptObject {
 public:
  ProcedureRef(const Procedure& proc, std::shared_ptr<RunLink> link) : proc_(proc), link_(std::move(link)) {}
  HResult GetTypeInfo(std::uint32_t, const InterfaceDesc** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HResult GetIDsOfNames(StringView, DispId* out) override {
    *out = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HResult Invoke(DispId id, std::uint16_t, std::span<Variant> args, Variant* result, ExceptionInfo* excep,
                 std::uint32_t*) override;

 private:
  const Procedure& proc_;
  std::shared_ptr<RunLink> link_;
};

}  // namespace

namespace {

// A program's page-level names, for the other program of a page in two languages.
class PageNames final : public ScriptObject {
 public:
  explicit PageNames(std::shared_ptr<RunLink> link) : link_(std::move(link)) {}
  HResult GetTypeInfo(std::uint32_t, const InterfaceDesc** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HResult GetIDsOfNames(StringView name, DispId* out) override {
    *out = link_->run ? link_->run->page_name_id(name) : 0;
    if (*out > 0) return S_OK;
    *out = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HResult Invoke(DispId id, std::uint16_t flags, std::span<Variant> args, Variant* result, ExceptionInfo* excep,
                 std::uint32_t*) override {
    if (!link_->run) return DISP_E_MEMBERNOTFOUND;
    std::optional<ScriptStopped> stopped;
    const HResult hr = invoke_body(excep, [&] {
      try {
        Variant out = link_->run->invoke_page_name(id, flags, args);
        if (result) *result = std::move(out);
      } catch (const ScriptStopped& stop) {
        stopped = stop;
      }
    });
    if (stopped) {
      // A limit reached in a procedure the other program called (or Response.End there) ends the
      // call as an error; the caller stops on its own limits.
      if (excep) {
        if (stopped->number == S_OK) {
          *excep = {E_FAIL, u"Page host", u"The response has ended"};
        } else {
          *excep = {stopped->number, stopped->source, stopped->description};
        }
      }
      return DISP_E_EXCEPTION;
    }
    if (hr == DISP_E_EXCEPTION && excep && excep->scode == DISP_E_MEMBERNOTFOUND) return DISP_E_MEMBERNOTFOUND;
    return hr;
  }

 private:
  std::shared_ptr<RunLink> link_;
};

}  // namespace

IDispatch* Interpreter::page_names() {
  if (!page_names_) page_names_ = ComPtr<IDispatch>::adopt(new PageNames(link_));
  return page_names_.get();
}

Variant Interpreter::get_ref(const String& name) {
  const std::int32_t slot = table_->find(name);
  if (slot < 0 || !(*table_)[slot].proc) raise_error(kInvalidProcedureCall);
  auto ref = ComPtr<IDispatch>::adopt(new ProcedureRef(*(*table_)[slot].proc, link_));
  return Variant::object(ref.get());
}


// A collection is walked through its enumerator (`_NewEnum`), item by item as the collection gives
// them; an object without one is "Object not a collection".
Flow Interpreter::for_each_object(const Stmt& s, IDispatch* collection) {
  ComPtr<IDispatch> hold(collection);
  ComPtr<IEnumVariant> items = enumerator_of(collection);
  for (Variant item; next_item(*items, item); item = Variant()) {
    if (const std::optional<Flow> end = each_item(s, item)) return *end;
  }
  return Flow::Normal;
}

Variant Interpreter::invoke_class_member(ClassInstance& inst, std::int32_t index, std::uint16_t flags,
                                         std::span<Variant> args) {
  if (index < 0 || static_cast<std::size_t>(index) >= inst.decl().members.size())
    raise_error(kObjectDoesNotSupportMember);
  const ClassMember& m = inst.decl().members[static_cast<std::size_t>(index)];
  const bool put = (flags & (kPropertyPut | kPropertyPutRef)) != 0;
  if (m.field >= 0) {
    Variant& field = inst.fields()[static_cast<std::size_t>(m.field)];
    if (put) {
      if (args.size() == 1) {
        field = args[0].value();
        return Variant();
      }
      if (!field.is_array()) raise_error(kTypeMismatch);
      Variant* element = field.array_for_write().at(indexes(args.first(args.size() - 1)));
      if (!element) raise_error(kSubscriptOutOfRange);
      *element = args.back().value();
      return Variant();
    }
    if (args.empty()) return field.value();
    if (field.is_object()) return invoke_object(field.as_object(), DISPID_VALUE, flags, args);
    if (!field.is_array()) raise_error(kTypeMismatch);
    const Variant* element = field.as_array().at(indexes(args));
    if (!element) raise_error(kSubscriptOutOfRange);
    return *element;
  }
  if (m.method) {
    if (put) raise_error(kIllegalAssignment);
    if (!args.empty() && m.method->params.empty() && m.method->kind == ProcKind::Function)
      return index_result(call_procedure(*m.method, &inst, {}, true), flags, args);
    return call_procedure(*m.method, &inst, args, true);
  }
  if (put) {
    const Procedure* p = (flags & kPropertyPutRef) && m.set ? m.set : (m.let ? m.let : m.set);
    if (!p) raise_error(kIllegalAssignment);
    call_procedure(*p, &inst, args, false);
    return Variant();
  }
  if (!m.get) raise_error(kObjectDoesNotSupportMember);
  if (!args.empty() && m.get->params.empty()) return index_result(call_procedure(*m.get, &inst, {}, true), flags, args);
  return call_procedure(*m.get, &inst, args, true);
}

// `x.Items(1)` where Items takes no parameters: the arguments go to what it gives, an object's default
// member or an array's element.
Variant Interpreter::index_result(Variant result, std::uint16_t flags, std::span<Variant> args) {
  if (result.is_object()) return invoke_object(result.as_object(), DISPID_VALUE, flags, args);
  if (!result.is_array()) raise_error(kWrongArgumentCount);
  const Variant* element = result.as_array().at(indexes(args));
  if (!element) raise_error(kSubscriptOutOfRange);
  return *element;
}

HResult ProcedureRef::Invoke(DispId id, std::uint16_t, std::span<Variant> args, Variant* result, ExceptionInfo* excep,
                             std::uint32_t*) {
  if (id != DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
  return invoke_body(excep, [&] {
    if (!link_->run) throw AutomationError(E_UNEXPECTED);
    Variant out = link_->run->call_procedure(proc_, nullptr, args, true);
    if (result) *result = std::move(out);
  });
}

void run_terminate(Interpreter& run, ClassInstance& inst) { run.terminate(inst); }
void forget_instance(Interpreter& run, ClassInstance& inst) { run.forget(inst); }
Variant run_member(Interpreter& run, ClassInstance& inst, std::int32_t member, std::uint16_t flags,
                   std::span<Variant> args) {
  return run.invoke_class_member(inst, member, flags, args);
}

std::optional<RunFailure> run_program(const CompiledProgram& program, ScriptHost& host, const RunLimits& limits) {
  // Host collections the run fills charge this run's allowance, which its memory limit counts.
  host::PageMemory::Scope memory(std::make_shared<host::PageMemory>());
  Interpreter run(program, host, limits);
  std::optional<RunFailure> failure;
  try {
    failure = run.run();
  } catch (const ScriptStopped& stop) {
    if (stop.number != S_OK) failure = RunFailure{stop.number, stop.source, stop.description, run.line()};
  }
  try {
    run.release_all();
  } catch (const ScriptStopped&) {
  }
  return failure;
}

}  // namespace tavrelle::vbscript
