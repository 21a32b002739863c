#include "host/vbscript/compiler.h"

#include <algorithm>
#include <unordered_set>

#include "host/vbscript/library/builtins.h"
#include "host/vbscript/errors.h"
#include "host/vbscript/parser.h"
#include "platform/automation/error.h"
#include "platform/services/case_fold.h"

namespace tavrelle::vbscript {
namespace {

String upper(StringView s) {
  String out(s);
  for (char16_t& c : out) c = text::to_upper(c);
  return out;
}

bool same(StringView a, StringView b) { return text::equal_case_blind(a, b); }

struct IntrinsicName {
  std::u16string_view name;
  Intrinsic which;
};
constexpr IntrinsicName kIntrinsics[] = {
    {u"Err", Intrinsic::Err},         {u"Eval", Intrinsic::Eval},     {u"Execute", Intrinsic::Execute},
    {u"ExecuteGlobal", Intrinsic::ExecuteGlobal}, {u"GetRef", Intrinsic::GetRef},
};

// Resolves the names of one program or fragment.
class Resolver {
 public:
  Resolver(GlobalTable& globals, bool option_explicit, bool fragment)
      : globals_(globals), explicit_(option_explicit), fragment_(fragment) {}

  // Page-level declarations: every name gets its global slot before any body is resolved, so that
  // code may call a procedure declared further down the page.
  void declare_globals(ParsedProgram& parsed) {
    for (auto& p : parsed.program.procedures) procs_by_name_[upper(p->name)] = p.get();
    for (auto& c : parsed.program.classes) classes_by_name_[upper(c->name)] = c.get();
    for (const Declared& d : parsed.globals) {
      const String key = upper(d.name);
      const Procedure* proc = nullptr;
      const ClassDecl* cls = nullptr;
      if (auto it = procs_by_name_.find(key); it != procs_by_name_.end() && it->second->line == d.line) proc = it->second;
      if (auto it = classes_by_name_.find(key); it != classes_by_name_.end() && it->second->line == d.line) cls = it->second;
      // A procedure declared again replaces the one before, wherever the page calls it from; any
      // other name declared twice is "Name redefined".
      if (!proc) {
        if (auto it = procs_by_name_.find(key); it != procs_by_name_.end() && declares_procedure(parsed, d)) proc = it->second;
      }
      std::int32_t slot = globals_.find(d.name);
      if (slot >= 0) {
        GlobalEntry& e = globals_[slot];
        const bool again = !declared_here_.insert(key).second;
        if (!fragment_ && again && !(proc && e.proc)) throw SyntaxError{kNameRedefined, d.line};
        if (e.host_object && !fragment_) throw SyntaxError{kNameRedefined, d.line};
        if (proc) e.proc = proc;
        if (cls) e.cls = cls;
        e.implicit = false;
        continue;
      }
      declared_here_.insert(key);
      globals_.add(GlobalEntry{d.name, proc, cls, false});
    }
  }

  static bool declares_procedure(const ParsedProgram& parsed, const Declared& d) {
    for (const auto& p : parsed.program.procedures)
      if (p->line == d.line && same(p->name, d.name)) return true;
    return false;
  }

  void classes(Program& program) {
    for (auto& c : program.classes) class_members(*c);
  }

  void procedure(Procedure& p, const ClassDecl* owner) {
    proc_ = &p;
    cls_ = owner;
    locals_.clear();
    std::vector<String> names;
    for (const Param& param : p.params) {
      if (!locals_.emplace(upper(param.name), static_cast<std::int32_t>(names.size())).second)
        throw SyntaxError{kNameRedefined, p.line};
      names.push_back(param.name);
    }
    if (p.returns_value()) {
      p.result_slot = static_cast<std::int32_t>(names.size());
      locals_.emplace(upper(p.name), p.result_slot);
      names.push_back(p.name);
    }
    for (const String& local : p.local_names) {
      if (locals_.emplace(upper(local), static_cast<std::int32_t>(names.size())).second) names.push_back(local);
      else throw SyntaxError{kNameRedefined, p.line};
    }
    local_names_ = &names;
    late_locals_.clear();
    const auto local = [](std::int64_t key) { return (key >> 32) == static_cast<std::int64_t>(Scope::Local); };
    std::erase_if(fixed_arrays_, local);
    std::erase_if(constants_, local);
    block(p.body);
    for (const auto& [slot, global] : late_locals_) p.late_slots.push_back(slot);
    std::sort(p.late_slots.begin(), p.late_slots.end());
    p.local_names = std::move(names);
    p.frame_size = static_cast<std::int32_t>(p.local_names.size());
    local_names_ = nullptr;
    proc_ = nullptr;
    cls_ = nullptr;
  }

  void top_level(Program& program) {
    declarations_ = &program.declarations;
    block(program.body);
    declarations_ = nullptr;
  }

  // A fragment run inside a procedure sees its frame, and the variables it makes join that frame.
  void enter_scope(std::vector<String>* frame_names, std::span<const std::int32_t> late_slots, const ClassDecl* me_class) {
    cls_ = me_class;
    in_frame_ = frame_names != nullptr;
    locals_.clear();
    late_locals_.clear();
    for (const std::int32_t slot : late_slots) late_locals_.emplace(slot, -1);
    local_names_ = frame_names;
    if (frame_names) {
      for (std::size_t i = 0; i < frame_names->size(); ++i)
        if (!(*frame_names)[i].empty()) locals_.emplace(upper((*frame_names)[i]), static_cast<std::int32_t>(i));
    }
  }

  // The variables a fragment declares at its top level, taken out of the page-level names when they
  // are to join the running procedure's frame; its procedures and classes stay.
  static std::vector<String> take_variables(ParsedProgram& parsed) {
    const auto is_variable = [&](const Declared& d) {
      for (auto& p : parsed.program.procedures)
        if (p->line == d.line && same(p->name, d.name)) return false;
      for (auto& c : parsed.program.classes)
        if (c->line == d.line && same(c->name, d.name)) return false;
      return true;
    };
    std::vector<String> out;
    for (const Declared& d : parsed.globals)
      if (is_variable(d)) out.push_back(d.name);
    std::erase_if(parsed.globals, is_variable);
    return out;
  }

  void declare_frame_variable(const String& name) {
    if (!locals_.count(upper(name))) new_local(name);
  }

  void expression(Expr& e) { expr(e); }

 private:
  void class_members(ClassDecl& c) {
    c.type_name = utf8(c.name);
    for (auto& p : c.procedures) {
      if (same(p->name, u"Class_Initialize") || same(p->name, u"Class_Terminate")) {
        if (p->kind != ProcKind::Sub) throw SyntaxError{kExpectedSub, p->line};
        if (!p->params.empty()) throw SyntaxError{kInitializeTerminateArguments, p->line};
        (same(p->name, u"Class_Initialize") ? c.initialize : c.terminate) = p.get();
      }
      std::int32_t index = c.find(p->name);
      if (index < 0) {
        ClassMember m;
        m.name = p->name;
        m.is_public = p->is_public;
        c.members.push_back(std::move(m));
        index = static_cast<std::int32_t>(c.members.size() - 1);
      }
      ClassMember& m = c.members[static_cast<std::size_t>(index)];
      const Procedure** place = nullptr;
      switch (p->kind) {
        case ProcKind::Sub:
        case ProcKind::Function: place = &m.method; break;
        case ProcKind::PropertyGet: place = &m.get; break;
        case ProcKind::PropertyLet: place = &m.let; break;
        case ProcKind::PropertySet: place = &m.set; break;
      }
      if (*place || m.field >= 0 || (m.method && p->kind != ProcKind::Sub && p->kind != ProcKind::Function) ||
          ((p->kind == ProcKind::Sub || p->kind == ProcKind::Function) && (m.get || m.let || m.set)))
        throw SyntaxError{kNameRedefined, p->line};
      *place = p.get();
      if (p->is_default) {
        if (c.default_member >= 0 && c.default_member != index) throw SyntaxError{kMultipleDefaults, p->line};
        c.default_member = index;
      }
    }
    for (auto& p : c.procedures) procedure(*p, &c);
    for (ClassMember& m : c.members)
      for (auto& b : m.field_bounds) expr(*b);
  }

  std::int32_t new_local(const String& name) {
    const auto slot = static_cast<std::int32_t>(local_names_->size());
    local_names_->push_back(name);
    if (!name.empty()) locals_.emplace(upper(name), slot);
    return slot;
  }

  Resolution resolve(const String& name, bool skip_locals = false) {
    Resolution r;
    if ((proc_ || in_frame_) && !skip_locals) {
      if (auto it = locals_.find(upper(name)); it != locals_.end()) {
        r.scope = Scope::Local;
        r.slot = it->second;
        if (auto late = late_locals_.find(r.slot); late != late_locals_.end()) {
          r.scope = Scope::Late;
          r.global = late->second;
        }
        return r;
      }
    }
    if (cls_) {
      const std::int32_t m = cls_->find(name);
      if (m >= 0) {
        const ClassMember& member = cls_->members[static_cast<std::size_t>(m)];
        r.slot = m;
        if (member.field >= 0) {
          r.scope = Scope::Field;
          r.slot = member.field;
        } else {
          r.scope = Scope::MemberProc;
        }
        return r;
      }
    }
    if (const std::int32_t g = globals_.find(name); g >= 0) {
      if (globals_[g].implicit && proc_ && !in_frame_) return late_name(name, g);
      r.scope = Scope::Global;
      r.slot = g;
      return r;
    }
    for (const IntrinsicName& i : kIntrinsics) {
      if (same(i.name, name)) {
        r.scope = Scope::Intrinsic;
        r.intrinsic = i.which;
        return r;
      }
    }
    if (const Builtin* b = find_builtin(name)) {
      r.scope = Scope::Builtin;
      r.builtin = b;
      return r;
    }
    if (const Variant* c = find_constant(name)) {
      r.scope = Scope::Constant;
      r.constant = c;
      return r;
    }
    if (explicit_) {
      r.scope = Scope::Undefined;
      return r;
    }
    // Without Option Explicit a new name is a variable: global at page level; inside a procedure the
    // global that may exist by the time it runs, else its local.
    if (proc_ && !in_frame_) return late_name(name, -1);
    return declare_variable(name);
  }

  Resolution late_name(const String& name, std::int32_t global) {
    Resolution r;
    r.scope = Scope::Late;
    r.slot = new_local(name);
    r.global = global;
    late_locals_.emplace(r.slot, global);
    return r;
  }

  Resolution declare_variable(const String& name) {
    Resolution r;
    if (proc_ || in_frame_) {
      r.scope = Scope::Local;
      r.slot = new_local(name);
      return r;
    }
    r.scope = Scope::Global;
    GlobalEntry entry{name, nullptr, nullptr, false};
    entry.implicit = true;
    r.slot = globals_.add(std::move(entry));
    return r;
  }

  // Arrays declared with bounds (Dim a(3), Public a(3) in a class) keep them: ReDim refuses them and
  // Erase only empties their elements. Constants refuse assignments. Both are known by this key.
  static std::int64_t array_key(const Resolution& r) {
    return (static_cast<std::int64_t>(r.scope) << 32) | static_cast<std::uint32_t>(r.slot);
  }
  bool is_fixed_array(const Resolution& r) const {
    if (r.scope == Scope::Field && cls_) {
      for (const ClassMember& m : cls_->members)
        if (m.field == r.slot) return m.field_is_array && !m.field_bounds.empty();
      return false;
    }
    return (r.scope == Scope::Local || r.scope == Scope::Global) && fixed_arrays_.count(array_key(r)) > 0;
  }

  void block(Block& b) {
    for (auto& s : b) stmt(*s);
  }

  void exprs(std::vector<ExprPtr>& list) {
    for (auto& e : list)
      if (e) expr(*e);
  }

  void stmt(Stmt& s) {
    line_ = s.line;
    if (s.target) expr(*s.target);
    if (s.value) expr(*s.value);
    if (s.from) expr(*s.from);
    if (s.to) expr(*s.to);
    if (s.step) expr(*s.step);
    if (s.condition) expr(*s.condition);
    for (DimItem& d : s.dims) {
      expr(*d.target);
      Resolution& r = d.target->res;
      // ReDim declares the array it names, also under Option Explicit.
      if (s.kind == StmtKind::ReDim && r.scope == Scope::Undefined) r = declare_variable(d.target->name);
      if (r.scope != Scope::Local && r.scope != Scope::Global && r.scope != Scope::Field && r.scope != Scope::Late &&
          r.scope != Scope::Undefined)
        throw SyntaxError{kNameRedefined, s.line};
      if (s.kind == StmtKind::Dim && !d.bounds.empty()) fixed_arrays_.insert(array_key(r));
      if (s.kind == StmtKind::ReDim) d.fixed = is_fixed_array(r);
      exprs(d.bounds);
      if (d.value) {
        expr(*d.value);
        if (!constant_expression(*d.value)) throw SyntaxError{kExpectedLiteralConstant, s.line};
        constants_.insert(array_key(r));
      }
    }
    if (s.kind == StmtKind::Dim) hoist(s);
    if (s.kind == StmtKind::Erase) s.fixed_array = is_fixed_array(s.target->res);
    if ((s.kind == StmtKind::Assign || s.kind == StmtKind::For) && s.target->kind == ExprKind::Name &&
        (s.target->res.scope == Scope::Local || s.target->res.scope == Scope::Global))
      s.to_constant = constants_.count(array_key(s.target->res)) > 0;
    switch (s.kind) {
      case StmtKind::For:
      case StmtKind::ForEach:
        ++for_depth_;
        block(s.body);
        --for_depth_;
        return;
      case StmtKind::Do:
        ++do_depth_;
        block(s.body);
        --do_depth_;
        return;
      case StmtKind::With: {
        if (proc_ || in_frame_) {
          s.slot = new_local(u"");
        } else {
          s.slot = globals_.add(GlobalEntry{u"", nullptr, nullptr, false});
          s.slot_is_global = true;
        }
        with_.push_back(&s);
        block(s.body);
        with_.pop_back();
        return;
      }
      case StmtKind::Exit: exit_check(s); return;
      default: break;
    }
    block(s.body);
    for (Branch& b : s.branches) {
      if (b.condition) expr(*b.condition);
      block(b.body);
    }
    for (CaseClause& c : s.cases) {
      for (CaseItem& i : c.items) {
        expr(*i.first);
        if (i.last) expr(*i.last);
      }
      block(c.body);
    }
    block(s.else_body);
  }

  // A Const, and a Dim whose arrays have constant bounds, is a declaration: it takes effect as its
  // scope begins (`If False Then Const A = 1` still makes A; `Dim a(3)` in a loop keeps a's values).
  void hoist(Stmt& s) {
    std::vector<const Stmt*>* list = proc_ ? &proc_->declarations : declarations_;
    if (!list) return;
    for (const DimItem& d : s.dims)
      for (const ExprPtr& b : d.bounds)
        if (!constant_expression(*b)) return;
    s.hoisted = true;
    list->push_back(&s);
  }

  // A Const's value: literals and other constants, joined by operators other than Is. A variable or
  // a function is refused when the page compiles.
  bool constant_expression(const Expr& e) const {
    switch (e.kind) {
      case ExprKind::Literal: return true;
      case ExprKind::Name:
        return e.res.scope == Scope::Constant ||
               ((e.res.scope == Scope::Local || e.res.scope == Scope::Global) && constants_.count(array_key(e.res)) > 0);
      case ExprKind::Paren:
      case ExprKind::Unary: return constant_expression(*e.left);
      case ExprKind::Binary: return e.op != Op::Is && constant_expression(*e.left) && constant_expression(*e.right);
      default: return false;
    }
  }

  void exit_check(const Stmt& s) {
    const ProcKind kind = proc_ ? proc_->kind : ProcKind::Sub;
    bool ok = false;
    switch (s.exit_kind) {
      case ExitKind::Do: ok = do_depth_ > 0; break;
      case ExitKind::For: ok = for_depth_ > 0; break;
      case ExitKind::Sub: ok = proc_ && kind == ProcKind::Sub; break;
      case ExitKind::Function: ok = proc_ && kind == ProcKind::Function; break;
      case ExitKind::Property:
        ok = proc_ && (kind == ProcKind::PropertyGet || kind == ProcKind::PropertyLet || kind == ProcKind::PropertySet);
        break;
    }
    if (!ok) throw SyntaxError{kInvalidExit, s.line};
  }

  void expr(Expr& e) {
    switch (e.kind) {
      case ExprKind::Name:
        e.res = resolve(e.name);
        e.res.page_constant = (e.res.scope == Scope::Local || e.res.scope == Scope::Global) &&
                              constants_.count(array_key(e.res)) > 0;
        break;
      case ExprKind::Member:
        if (e.left) {
          expr(*e.left);
        } else {
          if (with_.empty()) break;  // 505 "Invalid or unqualified reference" when it runs
          const Stmt* w = with_.back();
          e.res.scope = w->slot_is_global ? Scope::Global : Scope::Local;
          e.res.slot = w->slot;
        }
        break;
      case ExprKind::Me:
        if (!cls_) throw SyntaxError{kInvalidUseOfMe, e.line};
        break;
      case ExprKind::New: {
        std::int32_t slot = globals_.find(e.name);
        if (slot < 0) slot = globals_.add(GlobalEntry{e.name, nullptr, nullptr, false});
        e.class_slot = slot;
        break;
      }
      case ExprKind::Call:
        // Inside a function its name is the result; called with arguments it is the function.
        if (e.left->kind == ExprKind::Name && proc_ && proc_->returns_value() && same(e.left->name, proc_->name)) {
          e.left->res = resolve(e.left->name, /*skip_locals=*/true);
        } else {
          expr(*e.left);
        }
        break;
      default:
        if (e.left) expr(*e.left);
        if (e.right) expr(*e.right);
        if (e.kind == ExprKind::Binary && e.op == Op::Concat) fold_texts(e);
        break;
    }
    exprs(e.args);
  }

  // A text known before the program runs: a text literal, or a library constant that is a text.
  static const Variant* known_text(const Expr& e) {
    if (e.kind == ExprKind::Literal && e.value.is_string()) return &e.value;
    if (e.kind == ExprKind::Name && e.res.scope == Scope::Constant && e.res.constant->is_string()) return e.res.constant;
    return nullptr;
  }

  // `"a" & vbCrLf` is one text literal, and so are the last two of `x & "a" & vbCrLf`: joining texts
  // does not depend on how a chain is grouped, and a literal neither fails nor has an effect.
  static void fold_texts(Expr& e) {
    const Variant* right = known_text(*e.right);
    if (!right) return;
    if (const Variant* left = known_text(*e.left)) {
      e.value = Variant::string(left->as_string() + right->as_string());
      e.kind = ExprKind::Literal;
      e.numeric_constant = false;
      e.left.reset();
      e.right.reset();
      return;
    }
    Expr& chain = *e.left;
    if (chain.kind != ExprKind::Binary || chain.op != Op::Concat) return;
    const Variant* last = known_text(*chain.right);
    if (!last) return;
    const String joined = last->as_string() + right->as_string();
    chain.right->kind = ExprKind::Literal;
    chain.right->value = Variant::string(joined);
    chain.right->numeric_constant = false;
    ExprPtr folded = std::move(e.left);
    e = std::move(*folded);
  }

  GlobalTable& globals_;
  bool explicit_;
  bool fragment_;
  Procedure* proc_ = nullptr;
  bool in_frame_ = false;  // a fragment inside a procedure
  const ClassDecl* cls_ = nullptr;
  std::unordered_map<String, std::int32_t> locals_;
  // The procedure's slots of names resolved Late, with the global each may come to be.
  std::unordered_map<std::int32_t, std::int32_t> late_locals_;
  std::vector<String>* local_names_ = nullptr;
  std::unordered_map<String, const Procedure*> procs_by_name_;
  std::unordered_map<String, const ClassDecl*> classes_by_name_;
  std::unordered_set<String> declared_here_;
  std::unordered_set<std::int64_t> fixed_arrays_;
  std::unordered_set<std::int64_t> constants_;
  std::vector<const Stmt*> with_;
  std::vector<const Stmt*>* declarations_ = nullptr;  // the top-level code's, while it is resolved
  int for_depth_ = 0;
  int do_depth_ = 0;
  int line_ = 0;
};

}  // namespace

std::int32_t GlobalTable::find(StringView name) const {
  auto it = index_.find(upper(name));
  return it == index_.end() ? -1 : it->second;
}

std::int32_t GlobalTable::add(GlobalEntry entry) {
  const auto slot = static_cast<std::int32_t>(entries_.size());
  if (!entry.name.empty()) index_.emplace(upper(entry.name), slot);
  entries_.push_back(std::move(entry));
  return slot;
}

std::unique_ptr<CompiledProgram> compile_program(StringView source, std::span<const String> host_names,
                                                 std::span<const String> page_text) {
  auto out = std::make_unique<CompiledProgram>();
  for (const String& name : host_names) out->globals.add(GlobalEntry{name, nullptr, nullptr, true});
  const auto blank = [page_text](std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= page_text.size()) return false;
    return std::ranges::all_of(page_text[static_cast<std::size_t>(index)],
                               [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
  };
  ParsedProgram parsed = parse_program(tokenize(source), blank);
  Resolver r(out->globals, parsed.program.option_explicit, false);
  r.declare_globals(parsed);
  // Page-level code first: the names it assigns without Dim are globals that procedures see.
  r.top_level(parsed.program);
  r.classes(parsed.program);
  for (auto& p : parsed.program.procedures) r.procedure(*p, nullptr);
  out->program = std::move(parsed.program);
  return out;
}

std::unique_ptr<Fragment> compile_fragment(StringView source, bool expression_only, GlobalTable& globals,
                                           std::vector<String>* frame_names, std::span<const std::int32_t> late_slots,
                                           const ClassDecl* me_class, bool option_explicit) {
  auto out = std::make_unique<Fragment>();
  if (expression_only) {
    out->expression = parse_expression(tokenize(source));
    Resolver r(globals, option_explicit, true);
    r.enter_scope(frame_names, late_slots, me_class);
    r.expression(*out->expression);
    return out;
  }
  ParsedProgram parsed = parse_program(tokenize(source));
  Resolver r(globals, option_explicit || parsed.program.option_explicit, true);
  std::vector<String> variables;
  if (frame_names) variables = Resolver::take_variables(parsed);
  r.declare_globals(parsed);
  r.classes(parsed.program);
  for (auto& p : parsed.program.procedures) r.procedure(*p, nullptr);
  r.enter_scope(frame_names, late_slots, me_class);
  for (const String& name : variables) r.declare_frame_variable(name);
  r.top_level(parsed.program);
  out->program = std::move(parsed.program);
  return out;
}

}  // namespace tavrelle::vbscript
