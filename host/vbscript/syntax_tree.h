#pragma once
// The syntax tree of a VBScript program. The parser builds it with names as written; the compiler
// (compiler.h) then fills each name's resolution, so that the interpreter reaches every variable by
// slot. Nodes are plain structs with a kind tag; the interpreter switches on the tag.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/automation/variant.h"

namespace tavrelle::vbscript {

struct Builtin;
struct Procedure;
struct ClassDecl;

// Where a name lives, as the compiler resolved it.
enum class Scope : std::uint8_t {
  Unresolved,  // not yet resolved
  Local,       // a slot of the running procedure's frame (parameters first)
  Global,      // a slot of the page's globals: variables, procedures, classes, host objects
  Field,       // a member variable of Me
  MemberProc,  // a procedure or property of Me's class
  Builtin,     // a library function
  Constant,    // a library constant (vbCrLf, ...)
  Intrinsic,   // handled by the interpreter itself: Err, Eval, Execute, ExecuteGlobal, GetRef
  // A name no scope declared when the code compiled, looked up when it is used: the procedure's local
  // once one was made (slot), else the page's global of that name if it exists then (page-level code
  // assigned it, or Execute and ExecuteGlobal made it), else a new local when it is assigned.
  Late,
  // Option Explicit and no declaration: a global that Execute or ExecuteGlobal made since, else
  // "Variable is undefined" when reached.
  Undefined,
};

enum class Intrinsic : std::uint8_t { Err, Eval, Execute, ExecuteGlobal, GetRef };

struct Resolution {
  Scope scope = Scope::Unresolved;
  std::int32_t slot = -1;
  const Builtin* builtin = nullptr;
  const Variant* constant = nullptr;
  const Procedure* proc = nullptr;  // MemberProc
  std::int32_t global = -1;         // Late: the page's global the name may come to be, when known
  bool page_constant = false;       // a Const of the page or the procedure: passed by value
  Intrinsic intrinsic = Intrinsic::Err;
};

enum class ExprKind : std::uint8_t {
  Literal,   // value
  Name,      // name, res
  Member,    // object (null inside With: `.Name`), name
  Call,      // callee(args): a call, an array index or a default member
  Paren,     // (inner): passes its operand by value
  Unary,     // op, left
  Binary,    // op, left, right
  New,       // New name
  Me,
  Missing,   // an omitted argument: f(a, , b)
};

enum class Op : std::uint8_t {
  Neg, Not,
  Power, Mul, Div, IntDiv, Mod, Add, Sub, Concat,
  Eq, Ne, Lt, Gt, Le, Ge, Is,
  And, Or, Xor, Eqv, Imp,
};

struct Expr {
  ExprKind kind;
  Op op = Op::Add;
  int line = 0;
  Variant value;                    // Literal
  bool numeric_constant = false;    // Literal: a number written in the source
  String name;                      // Name, Member, New
  Resolution res;                   // Name
  std::unique_ptr<Expr> left;       // Unary, Binary, Member's object, Call's callee, Paren
  std::unique_ptr<Expr> right;      // Binary
  std::vector<std::unique_ptr<Expr>> args;  // Call
  const ClassDecl* class_decl = nullptr;     // New, when the class is known at compile time
  std::int32_t class_slot = -1;              // New: the global slot of the class
  // Member: the last object type seen and its member id, so that a loop does not look the name up
  // again.
  mutable const void* cached_type = nullptr;
  mutable DispId cached_id = DISPID_UNKNOWN;
};
using ExprPtr = std::unique_ptr<Expr>;

enum class StmtKind : std::uint8_t {
  Assign,    // target = value; Set target = value
  Call,      // a call as a statement: target (Name, Member or Call)
  If,        // branches, else_body
  Select,    // value, cases, else_body
  For,       // target, from, to, step, body
  ForEach,   // target, value (collection), body
  Do,        // condition (may be null), test_first, until, body
  While,     // condition, body
  Exit,      // exit_kind
  Dim,       // dims: variables with their array bounds
  ReDim,     // dims, preserve
  Erase,     // target
  OnError,   // resume_next
  With,      // value, body, slot
  Write,     // page text: literal index, or value (<%= %>)
  Nop,
};

enum class ExitKind : std::uint8_t { Do, For, Sub, Function, Property };

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct Branch {
  ExprPtr condition;
  Block body;
};

struct CaseItem {
  enum Kind : std::uint8_t { Value, Range, Is } kind = Value;
  Op op = Op::Eq;  // Is
  ExprPtr first;
  ExprPtr last;  // Range
};

struct CaseClause {
  std::vector<CaseItem> items;
  Block body;
};

struct DimItem {
  ExprPtr target;                  // a Name
  std::vector<ExprPtr> bounds;     // upper bounds; none for a scalar
  bool is_array = false;           // Dim a() is an array with no bounds yet
  ExprPtr value;                   // Const: the value
  bool fixed = false;              // ReDim: the variable was declared with bounds (Dim a(3))
};

struct Stmt {
  StmtKind kind;
  int line = 0;
  bool is_set = false;    // Assign: Set
  bool test_first = false;  // Do: the condition comes with Do
  bool until = false;     // Do: Until rather than While
  bool preserve = false;  // ReDim
  bool resume_next = false;  // OnError
  bool fixed_array = false;  // Erase: the variable was declared with bounds, so it keeps them
  bool to_constant = false;  // Assign: the target is a Const, which refuses it when it runs
  bool hoisted = false;      // Dim, Const: done as its scope begins, so nothing is left when it runs
  ExitKind exit_kind = ExitKind::Do;
  std::int32_t slot = -1;     // With: the frame or global slot holding the object; Write: literal index
  bool slot_is_global = false;
  ExprPtr target;
  ExprPtr value;
  ExprPtr from, to, step;
  ExprPtr condition;
  Block body;
  std::vector<Branch> branches;
  std::vector<CaseClause> cases;
  Block else_body;
  bool has_else = false;
  std::vector<DimItem> dims;
};

enum class ProcKind : std::uint8_t { Sub, Function, PropertyGet, PropertyLet, PropertySet };

struct Param {
  String name;
  bool by_val = false;
  bool is_array = false;  // x()
};

struct Procedure {
  String name;
  ProcKind kind = ProcKind::Sub;
  bool is_public = true;
  bool is_default = false;
  int line = 0;
  std::vector<Param> params;
  Block body;
  std::int32_t frame_size = 0;  // parameters, then the result (Function, Property Get), then locals
  std::int32_t result_slot = -1;
  // Its Const statements and Dim statements of arrays with constant bounds, in order: they take
  // effect as each call begins, wherever they stand in the body.
  std::vector<const Stmt*> declarations;
  // The slots of names resolved Late: the frame keeps which of those locals exist, and code Execute
  // and Eval run there looks those names up the same way.
  std::vector<std::int32_t> late_slots;
  std::vector<String> local_names;  // by slot, for Execute and Eval inside the procedure
  const ClassDecl* owner = nullptr;
  bool returns_value() const { return kind == ProcKind::Function || kind == ProcKind::PropertyGet; }
};

// A member of a class, found by name: a field, or a procedure, or the procedures of a property.
struct ClassMember {
  String name;
  bool is_public = true;
  std::int32_t field = -1;  // a member variable's index
  std::vector<ExprPtr> field_bounds;  // Public a(5): an array field
  bool field_is_array = false;
  const Procedure* method = nullptr;  // Sub or Function
  const Procedure* get = nullptr;
  const Procedure* let = nullptr;
  const Procedure* set = nullptr;
};

struct ClassDecl {
  String name;
  int line = 0;
  std::vector<std::unique_ptr<Procedure>> procedures;
  std::vector<ClassMember> members;  // DispIds are indexes + 1 (0 is the default member)
  std::int32_t field_count = 0;
  std::int32_t default_member = -1;
  const Procedure* initialize = nullptr;
  const Procedure* terminate = nullptr;
  // Index into `members`, -1 when none; case-blind.
  std::int32_t find(StringView name) const;
  std::string type_name;  // UTF-8 name for the type description
};

// A compiled program: the page's top-level code with its procedures and classes.
struct Program {
  Block body;
  std::vector<const Stmt*> declarations;  // as Procedure::declarations, for the top-level code
  std::vector<std::unique_ptr<Procedure>> procedures;
  std::vector<std::unique_ptr<ClassDecl>> classes;
  bool option_explicit = false;
};

}  // namespace tavrelle::vbscript
