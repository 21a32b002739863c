#pragma once
// The compile step: source to a resolved program. Every syntax error is found here, with its line,
// before anything runs; every name is resolved to where it lives (a frame slot, a global slot, a
// member of Me, a library function), so that the interpreter never looks a variable up by name.
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "host/vbscript/lexer.h"
#include "host/vbscript/syntax_tree.h"

namespace tavrelle::vbscript {

// A page-level name: a variable, a procedure, a class or an object of the host.
struct GlobalEntry {
  String name;
  const Procedure* proc = nullptr;
  const ClassDecl* cls = nullptr;
  bool host_object = false;
  // Made by page-level code assigning a name no Dim declared: it exists from that assignment on, and
  // until then a procedure using the name has a local of its own.
  bool implicit = false;
};

class GlobalTable {
 public:
  // The slot of `name` (case-blind), -1 when there is none.
  std::int32_t find(StringView name) const;
  std::int32_t add(GlobalEntry entry);
  GlobalEntry& operator[](std::int32_t slot) { return entries_[static_cast<std::size_t>(slot)]; }
  const GlobalEntry& operator[](std::int32_t slot) const { return entries_[static_cast<std::size_t>(slot)]; }
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<GlobalEntry> entries_;
  std::unordered_map<String, std::int32_t> index_;  // by upper-case name
};

struct CompiledProgram {
  Program program;
  GlobalTable globals;
};

// Compiles a whole program. `host_names` are the objects the host provides by name ("Response",
// ...): they take the first global slots, in that order. `page_text` holds the page's pieces of text
// the program writes by number. Throws SyntaxError.
std::unique_ptr<CompiledProgram> compile_program(StringView source, std::span<const String> host_names,
                                                 std::span<const String> page_text = {});

// Code compiled while a program runs (Execute, ExecuteGlobal, Eval): it sees `me_class`'s members and
// the names of the frame it runs in, `frame_names` (null at page level and for ExecuteGlobal: the
// procedure's locals, then those that earlier fragments added). Inside a procedure the variables it
// declares or assigns without a declaration join the frame: they are appended to `frame_names`, by
// slot; `late_slots` are the frame's slots of names its procedure resolved Late, which the fragment
// looks up the same way. Its procedures and classes, and every variable at page level, are added to
// `globals`.
struct Fragment {
  Program program;      // Execute, ExecuteGlobal
  ExprPtr expression;   // Eval
};
std::unique_ptr<Fragment> compile_fragment(StringView source, bool expression_only, GlobalTable& globals,
                                           std::vector<String>* frame_names, std::span<const std::int32_t> late_slots,
                                           const ClassDecl* me_class, bool option_explicit);

}  // namespace tavrelle::vbscript
