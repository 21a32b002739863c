#include "host/vbscript/parser.h"

#include <algorithm>
#include <array>

#include "host/vbscript/errors.h"
#include "platform/services/case_fold.h"

namespace tavrelle::vbscript {
namespace {

// Names that cannot stand for a variable or a procedure.
constexpr std::array<std::u16string_view, 46> kReserved = {
    u"And",   u"ByRef", u"ByVal",  u"Call",     u"Case",    u"Class", u"Const",  u"Dim",     u"Do",
    u"Each",  u"Else",  u"ElseIf", u"Empty",    u"End",     u"Eqv",   u"Erase",  u"Exit",    u"False",
    u"For",   u"Function", u"If",  u"Imp",      u"In",      u"Is",    u"Loop",   u"Me",      u"Mod",
    u"New",   u"Next",  u"Not",    u"Nothing",  u"Null",    u"On",    u"Or",     u"Private", u"Public",
    u"ReDim", u"Select", u"Set",   u"Sub",      u"Then",    u"To",    u"True",   u"Until",   u"Wend",
    u"While",
};

bool same(StringView a, StringView b) { return text::equal_case_blind(a, b); }

bool reserved(StringView name) {
  return std::any_of(kReserved.begin(), kReserved.end(), [&](std::u16string_view r) { return same(r, name); }) ||
         same(name, u"With") || same(name, u"Xor");
}

ExprPtr make(ExprKind kind, int line) {
  auto e = std::make_unique<Expr>();
  e->kind = kind;
  e->line = line;
  return e;
}

StmtPtr make_stmt(StmtKind kind, int line) {
  auto s = std::make_unique<Stmt>();
  s->kind = kind;
  s->line = line;
  return s;
}

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  ParsedProgram program(const BlankPageText& blank_text) {
    ParsedProgram out;
    out_ = &out;
    skip_separators();
    // Blank page text before Option Explicit is still written, first.
    Block leading;
    const std::size_t start = i_;
    while (blank_text && is(Tok::WriteLiteral) && blank_text(peek().value.as_i4())) {
      leading.push_back(statement());
      skip_separators();
    }
    if (is(u"Option")) {
      next();
      expect_word(u"Explicit", kExpectedIdentifier);
      out.program.option_explicit = true;
      end_statement();
    } else {
      leading.clear();
      i_ = start;
    }
    out.program.body = block({});
    out.program.body.insert(out.program.body.begin(), std::make_move_iterator(leading.begin()),
                            std::make_move_iterator(leading.end()));
    if (peek().kind != Tok::EndOfSource) fail(kExpectedStatement);
    return out;
  }

  ExprPtr lone_expression() {
    skip_separators();
    ExprPtr e = expression();
    skip_separators();
    if (peek().kind != Tok::EndOfSource) fail(kExpectedEndOfStatement);
    return e;
  }

 private:
  // --- tokens -----------------------------------------------------------------------------------
  const Token& peek(std::size_t ahead = 0) const { return t_[std::min(i_ + ahead, t_.size() - 1)]; }
  const Token& next() { return t_[std::min(i_++, t_.size() - 1)]; }
  int line() const { return peek().line; }
  [[noreturn]] void fail(int code) const { throw SyntaxError{code, line(), peek().column}; }

  bool is(StringView word, std::size_t ahead = 0) const {
    const Token& t = peek(ahead);
    return t.kind == Tok::Name && same(t.text, word);
  }
  bool is(Tok kind) const { return peek().kind == kind; }
  bool accept(StringView word) {
    if (!is(word)) return false;
    ++i_;
    return true;
  }
  bool accept(Tok kind) {
    if (!is(kind)) return false;
    ++i_;
    return true;
  }
  void expect(Tok kind, int code) {
    if (!accept(kind)) fail(code);
  }
  void expect_word(StringView word, int code) {
    if (!accept(word)) fail(code);
  }
  String identifier() {
    if (!is(Tok::Name) || reserved(peek().text)) fail(kExpectedIdentifier);
    return next().text;
  }
  bool at_end_of_statement() const { return is(Tok::EndOfStatement) || is(Tok::EndOfSource); }
  // `Sub S() x = 1 End Sub`, `Public x End Class`: the End of a procedure or a class needs no line
  // end or ':' before it.
  bool at_end_of_one_line_procedure() const {
    if (!is(u"End")) return false;
    if (proc_ && (is(u"Sub", 1) || is(u"Function", 1) || is(u"Property", 1))) return true;
    return class_ && is(u"Class", 1);
  }
  // Where a statement may end: a line end or ':', the Else of a one-line If, the End of a one-line
  // procedure.
  bool at_statement_boundary() const {
    return at_end_of_statement() || (in_single_line_if_ && is(u"Else")) || at_end_of_one_line_procedure();
  }
  void end_statement() {
    if (in_single_line_if_ && (is(u"Else") || is(Tok::EndOfStatement))) return;
    if (at_end_of_one_line_procedure()) return;
    if (!accept(Tok::EndOfStatement) && !is(Tok::EndOfSource)) fail(kExpectedEndOfStatement);
  }
  void skip_separators() {
    while (is(Tok::EndOfStatement)) ++i_;
  }

  // --- blocks -----------------------------------------------------------------------------------
  // Statements up to one that begins with a word of `stops` (checked as the first word, or the
  // word after End).
  Block block(std::initializer_list<std::u16string_view> stops) {
    Block out;
    for (;;) {
      skip_separators();
      if (is(Tok::EndOfSource)) return out;
      // Any End that closes a block ends this one; the caller tells whether it is the right End.
      if (is(u"End") && (is(u"If", 1) || is(u"Sub", 1) || is(u"Function", 1) || is(u"Property", 1) ||
                         is(u"Select", 1) || is(u"With", 1) || is(u"Class", 1)))
        return out;
      for (std::u16string_view stop : stops) {
        if (stop.starts_with(u"End ")) {
          if (is(u"End") && is(stop.substr(4), 1)) return out;
        } else if (is(stop)) {
          return out;
        }
      }
      if (StmtPtr s = statement()) out.push_back(std::move(s));
    }
  }

  void expect_end(StringView what, int code) {
    if (!is(u"End")) fail(kExpectedEnd);
    if (!is(what, 1)) {
      ++i_;
      fail(code);
    }
    i_ += 2;
    end_statement();
  }

  // --- statements -------------------------------------------------------------------------------
  StmtPtr statement() {
    const int at = line();
    if (is(Tok::WriteLiteral)) {
      auto s = make_stmt(StmtKind::Write, at);
      s->slot = next().value.as_i4();
      end_statement();
      return s;
    }
    if (is(Tok::WriteValue)) {
      next();
      auto s = make_stmt(StmtKind::Write, at);
      s->value = expression();
      end_statement();
      return s;
    }
    if (!is(Tok::Name)) {
      if (is(Tok::Dot)) return assignment_or_call(false);
      fail(kExpectedStatement);
    }
    const String& w = peek().text;
    if (same(w, u"Dim")) return next(), dim(true);
    if (same(w, u"ReDim")) return redim();
    if (same(w, u"Const")) return next(), constant(true);
    if (same(w, u"Public") || same(w, u"Private")) return visibility();
    if (same(w, u"Sub") || same(w, u"Function")) return procedure(true, false), nullptr;
    if (same(w, u"Class")) return class_declaration(), nullptr;
    if (same(w, u"If")) return if_statement();
    if (same(w, u"Select")) return select_statement();
    if (same(w, u"For")) return for_statement();
    if (same(w, u"Do")) return do_statement();
    if (same(w, u"While")) return while_statement();
    if (same(w, u"Exit")) return exit_statement();
    if (same(w, u"On")) return on_error();
    if (same(w, u"With")) return with_statement();
    if (same(w, u"Set")) return next(), assignment(true);
    if (same(w, u"Let")) return next(), assignment(false);
    if (same(w, u"Call")) return call_statement();
    if (same(w, u"Erase")) {
      next();
      auto s = make_stmt(StmtKind::Erase, at);
      s->target = name_expression();
      end_statement();
      return s;
    }
    if (same(w, u"Stop")) {
      next();
      end_statement();
      return make_stmt(StmtKind::Nop, at);
    }
    if (same(w, u"Option")) fail(kMustBeFirstStatement);
    if (same(w, u"Loop")) fail(kLoopWithoutDo);
    if (same(w, u"Next")) fail(kUnexpectedNext);
    // Property is a name too, outside the Property statement of a class.
    if (same(w, u"Property") && (is(u"Get", 1) || is(u"Let", 1) || is(u"Set", 1))) fail(kMustBeInsideClass);
    if (same(w, u"End") || same(w, u"Else") || same(w, u"ElseIf") || same(w, u"Wend") || same(w, u"Case"))
      fail(kExpectedStatement);
    return assignment_or_call(false);
  }

  void declare_global(const String& name, int at) {
    if (!class_) out_->globals.push_back({name, at});
  }

  // Dim a, b(3), c(): one DimItem per name.
  StmtPtr dim(bool allow_empty_bounds) {
    auto s = make_stmt(StmtKind::Dim, line());
    do {
      DimItem item;
      const int at = line();
      item.target = make(ExprKind::Name, at);
      item.target->name = identifier();
      if (accept(Tok::LParen)) {
        item.is_array = true;
        if (!is(Tok::RParen)) {
          do item.bounds.push_back(expression());
          while (accept(Tok::Comma));
        } else if (!allow_empty_bounds) {
          fail(kExpectedExpression);
        }
        expect(Tok::RParen, kExpectedCloseParen);
      }
      declare(item.target->name, at);
      s->dims.push_back(std::move(item));
    } while (accept(Tok::Comma));
    end_statement();
    return s;
  }

  void declare(const String& name, int at) {
    if (proc_) {
      proc_local_names_->push_back({name, at});
    } else {
      declare_global(name, at);
    }
  }

  StmtPtr redim() {
    const int at = line();
    next();
    auto s = make_stmt(StmtKind::ReDim, at);
    s->preserve = accept(u"Preserve");
    do {
      DimItem item;
      item.target = make(ExprKind::Name, line());
      item.target->name = identifier();
      item.is_array = true;
      expect(Tok::LParen, kExpectedOpenParen);
      do item.bounds.push_back(expression());
      while (accept(Tok::Comma));
      expect(Tok::RParen, kExpectedCloseParen);
      s->dims.push_back(std::move(item));
    } while (accept(Tok::Comma));
    end_statement();
    return s;
  }

  // Const a = 1, b = "x": declarations with their values.
  StmtPtr constant(bool) {
    auto s = make_stmt(StmtKind::Dim, line());
    do {
      const int at = line();
      DimItem item;
      item.target = make(ExprKind::Name, at);
      item.target->name = identifier();
      expect(Tok::Equal, kExpectedEquals);
      item.value = expression();
      declare(item.target->name, at);
      s->dims.push_back(std::move(item));
    } while (accept(Tok::Comma));
    end_statement();
    return s;
  }

  StmtPtr visibility() {
    const bool is_public = same(next().text, u"Public");
    if (is(u"Default")) {
      next();
      if (!is_public) fail(kDefaultMustBePublic);
      if (!is(u"Function") && !is(u"Sub") && !is(u"Property")) fail(kDefaultOnlyOnProcedure);
      procedure(is_public, true);
      return nullptr;
    }
    if (is(u"Sub") || is(u"Function")) return procedure(is_public, false), nullptr;
    if (is(u"Property")) {
      if (!class_) fail(kMustBeInsideClass);
      procedure(is_public, false);
      return nullptr;
    }
    if (is(u"Const")) return next(), constant(true);
    if (class_) {
      class_fields(is_public);
      return nullptr;
    }
    return dim(true);
  }

  // --- procedures and classes -------------------------------------------------------------------
  void procedure(bool is_public, bool is_default) {
    if (depth_ > 0 || proc_) fail(kExpectedStatement);
    auto p = std::make_unique<Procedure>();
    p->line = line();
    p->is_public = is_public;
    p->is_default = is_default;
    const String kind_word = next().text;
    if (same(kind_word, u"Sub")) {
      p->kind = ProcKind::Sub;
    } else if (same(kind_word, u"Function")) {
      p->kind = ProcKind::Function;
    } else {
      if (accept(u"Get")) p->kind = ProcKind::PropertyGet;
      else if (accept(u"Let")) p->kind = ProcKind::PropertyLet;
      else if (accept(u"Set")) p->kind = ProcKind::PropertySet;
      else fail(kExpectedLetSetGet);
    }
    if (is_default && p->kind != ProcKind::PropertyGet && p->kind != ProcKind::Function && p->kind != ProcKind::Sub)
      fail(kDefaultOnlyOnPropertyGet);
    p->name = identifier();
    if (accept(Tok::LParen)) {
      if (!is(Tok::RParen)) {
        do {
          Param param;
          if (accept(u"ByVal")) param.by_val = true;
          else accept(u"ByRef");
          param.name = identifier();
          if (accept(Tok::LParen)) {
            expect(Tok::RParen, kExpectedCloseParen);
            param.is_array = true;
          }
          p->params.push_back(std::move(param));
        } while (accept(Tok::Comma));
      }
      expect(Tok::RParen, kExpectedCloseParen);
    }
    if ((p->kind == ProcKind::PropertyLet || p->kind == ProcKind::PropertySet) && p->params.empty())
      fail(kPropertyNeedsArgument);
    accept(Tok::EndOfStatement);  // the body may follow on the same line
    std::vector<Declared> locals;
    proc_ = p.get();
    proc_local_names_ = &locals;
    const std::u16string_view stop = p->kind == ProcKind::Sub        ? u"End Sub"
                                     : p->kind == ProcKind::Function ? u"End Function"
                                                                     : u"End Property";
    p->body = block({u"End Sub", u"End Function", u"End Property"});
    expect_end(stop.substr(4), p->kind == ProcKind::Sub        ? kExpectedSub
                               : p->kind == ProcKind::Function ? kExpectedFunction
                                                               : kExpectedProperty);
    proc_ = nullptr;
    proc_local_names_ = nullptr;
    for (const Declared& d : locals) p->local_names.push_back(d.name);
    if (class_) {
      p->owner = class_;
      class_->procedures.push_back(std::move(p));
    } else {
      out_->globals.push_back({p->name, p->line});
      out_->program.procedures.push_back(std::move(p));
    }
  }

  void class_fields(bool is_public) {
    do {
      ClassMember m;
      m.name = identifier();
      m.is_public = is_public;
      m.field = class_->field_count++;
      if (accept(Tok::LParen)) {
        m.field_is_array = true;
        if (!is(Tok::RParen)) {
          do m.field_bounds.push_back(expression());
          while (accept(Tok::Comma));
        }
        expect(Tok::RParen, kExpectedCloseParen);
      }
      class_->members.push_back(std::move(m));
    } while (accept(Tok::Comma));
    end_statement();
  }

  void class_declaration() {
    if (depth_ > 0 || proc_ || class_) fail(kExpectedStatement);
    next();
    auto c = std::make_unique<ClassDecl>();
    c->line = line();
    c->name = identifier();
    end_statement();
    class_ = c.get();
    for (;;) {
      skip_separators();
      if (is(u"End") && is(u"Class", 1)) break;
      if (is(Tok::EndOfSource)) fail(kExpectedClass);
      if (is(u"Dim")) {
        next();
        class_fields(true);
      } else if (is(u"Public") || is(u"Private")) {
        visibility();
      } else if (is(u"Sub") || is(u"Function") || is(u"Property")) {
        procedure(true, false);
      } else {
        fail(kExpectedStatement);
      }
    }
    expect_end(u"Class", kExpectedClass);
    class_ = nullptr;
    out_->globals.push_back({c->name, c->line});
    out_->program.classes.push_back(std::move(c));
  }

  // --- control flow -----------------------------------------------------------------------------
  struct Nested {
    explicit Nested(int& d) : d_(d) { ++d_; }
    ~Nested() { --d_; }
    int& d_;
  };

  StmtPtr if_statement() {
    auto s = make_stmt(StmtKind::If, line());
    next();
    Branch first;
    first.condition = expression();
    expect_word(u"Then", kExpectedThen);
    Nested nested(depth_);
    if (!is(Tok::EndOfStatement) || !peek().line_end) {
      // One-line form: statements up to the line end, with an optional Else part. A ':' right
      // after Then still belongs to this line.
      accept(Tok::EndOfStatement);
      const bool outer = in_single_line_if_;
      in_single_line_if_ = true;
      first.body = single_line_statements();
      s->branches.push_back(std::move(first));
      if (accept(u"Else")) {
        s->has_else = true;
        s->else_body = single_line_statements();
      }
      in_single_line_if_ = outer;
      // Tolerated on the same line: If a Then b End If. An End on the next line belongs to the
      // block around this statement (End Sub, End Function, End If of an outer If).
      if (is(u"End") && is(u"If", 1)) {
        next();
        next();
      }
      if (!at_end_of_statement() && !at_end_of_one_line_procedure()) fail(kExpectedEndOfStatement);
      if (!outer) accept(Tok::EndOfStatement);
      return s;
    }
    first.body = block({u"ElseIf", u"Else", u"End If"});
    s->branches.push_back(std::move(first));
    while (accept(u"ElseIf")) {
      Branch b;
      b.condition = expression();
      expect_word(u"Then", kExpectedThen);
      end_statement();
      b.body = block({u"ElseIf", u"Else", u"End If"});
      s->branches.push_back(std::move(b));
    }
    if (accept(u"Else")) {
      s->has_else = true;
      s->else_body = block({u"End If"});
    }
    expect_end(u"If", kExpectedIf);
    return s;
  }

  Block single_line_statements() {
    Block out;
    for (;;) {
      if (is(Tok::EndOfStatement) && peek().line_end) break;
      if (is(Tok::EndOfSource) || is(u"Else") || (is(u"End") && is(u"If", 1)) || at_end_of_one_line_procedure()) break;
      if (accept(Tok::EndOfStatement)) continue;
      if (StmtPtr st = statement()) out.push_back(std::move(st));
    }
    return out;
  }

  StmtPtr select_statement() {
    auto s = make_stmt(StmtKind::Select, line());
    next();
    expect_word(u"Case", kExpectedCase);
    s->value = expression();
    end_statement();
    Nested nested(depth_);
    skip_separators();
    while (accept(u"Case")) {
      if (accept(u"Else")) {
        accept(Tok::EndOfStatement);  // `Case Else x = 1`: the body may follow on the same line
        s->has_else = true;
        s->else_body = block({u"End Select"});
        break;
      }
      CaseClause clause;
      do {
        CaseItem item;
        if (accept(u"Is")) {
          item.kind = CaseItem::Is;
          item.op = comparison_op();
          item.first = concat_level();
        } else {
          item.first = expression();
          if (accept(u"To")) {
            item.kind = CaseItem::Range;
            item.last = expression();
          }
        }
        clause.items.push_back(std::move(item));
      } while (accept(Tok::Comma));
      accept(Tok::EndOfStatement);  // `Case 1 x = 1`: the body may follow on the same line
      clause.body = block({u"Case", u"End Select"});
      s->cases.push_back(std::move(clause));
    }
    expect_end(u"Select", kExpectedSelect);
    return s;
  }

  Op comparison_op() {
    switch (next().kind) {
      case Tok::Equal: return Op::Eq;
      case Tok::NotEqual: return Op::Ne;
      case Tok::Less: return Op::Lt;
      case Tok::Greater: return Op::Gt;
      case Tok::LessEqual: return Op::Le;
      case Tok::GreaterEqual: return Op::Ge;
      default: --i_; fail(kSyntaxError);
    }
  }

  StmtPtr for_statement() {
    const int at = line();
    next();
    Nested nested(depth_);
    if (accept(u"Each")) {
      auto s = make_stmt(StmtKind::ForEach, at);
      s->target = name_expression();
      expect_word(u"In", kExpectedIn);
      s->value = expression();
      end_statement();
      s->body = block({u"Next"});
      finish_next();
      return s;
    }
    auto s = make_stmt(StmtKind::For, at);
    s->target = name_expression();
    expect(Tok::Equal, kExpectedEquals);
    s->from = expression();
    expect_word(u"To", kExpectedTo);
    s->to = expression();
    if (accept(u"Step")) s->step = expression();
    end_statement();
    s->body = block({u"Next"});
    finish_next();
    return s;
  }

  // A bare Next: VBScript takes no counter after it ("Next i" is "Expected end of statement").
  void finish_next() {
    expect_word(u"Next", kExpectedNext);
    end_statement();
  }

  ExprPtr name_expression() {
    auto e = make(ExprKind::Name, line());
    e->name = identifier();
    return e;
  }

  StmtPtr do_statement() {
    auto s = make_stmt(StmtKind::Do, line());
    next();
    Nested nested(depth_);
    if (is(u"While") || is(u"Until")) {
      s->test_first = true;
      s->until = same(next().text, u"Until");
      s->condition = expression();
    }
    end_statement();
    s->body = block({u"Loop"});
    expect_word(u"Loop", kExpectedLoop);
    if (is(u"While") || is(u"Until")) {
      if (s->condition) fail(kExpectedEndOfStatement);
      s->until = same(next().text, u"Until");
      s->condition = expression();
    }
    end_statement();
    return s;
  }

  StmtPtr while_statement() {
    auto s = make_stmt(StmtKind::While, line());
    next();
    Nested nested(depth_);
    s->condition = expression();
    end_statement();
    s->body = block({u"Wend"});
    expect_word(u"Wend", kExpectedWend);
    end_statement();
    return s;
  }

  StmtPtr exit_statement() {
    auto s = make_stmt(StmtKind::Exit, line());
    next();
    if (accept(u"Do")) s->exit_kind = ExitKind::Do;
    else if (accept(u"For")) s->exit_kind = ExitKind::For;
    else if (accept(u"Sub")) s->exit_kind = ExitKind::Sub;
    else if (accept(u"Function")) s->exit_kind = ExitKind::Function;
    else if (accept(u"Property")) s->exit_kind = ExitKind::Property;
    else fail(kInvalidExit);
    end_statement();
    return s;
  }

  StmtPtr on_error() {
    auto s = make_stmt(StmtKind::OnError, line());
    next();
    expect_word(u"Error", kSyntaxError);
    if (accept(u"Resume")) {
      expect_word(u"Next", kSyntaxError);
      s->resume_next = true;
    } else {
      expect_word(u"GoTo", kSyntaxError);
      if (!is(Tok::Number) || !peek().value.is_number() || peek().value.as_i2() != 0) fail(kSyntaxError);
      next();
    }
    end_statement();
    return s;
  }

  StmtPtr with_statement() {
    auto s = make_stmt(StmtKind::With, line());
    next();
    s->value = expression();
    end_statement();
    Nested nested(depth_);
    s->body = block({u"End With"});
    expect_end(u"With", kExpectedWith);
    return s;
  }

  StmtPtr call_statement() {
    auto s = make_stmt(StmtKind::Call, line());
    next();
    // `Call (New C).Run()`: a parenthesised object before the member.
    s->target = postfix(is(Tok::LParen) ? primary() : primary_name_or_with());
    end_statement();
    return s;
  }

  StmtPtr assignment(bool is_set) {
    auto s = make_stmt(StmtKind::Assign, line());
    s->is_set = is_set;
    s->target = postfix(primary_name_or_with());
    expect(Tok::Equal, kExpectedEquals);
    s->value = is_set && is(u"New") ? new_expression() : expression();
    end_statement();
    return s;
  }

  // `x = 1`, `obj.Prop(1) = 2`, `Foo a, b`, `Foo(a)`, `obj.Method a`.
  StmtPtr assignment_or_call(bool) {
    const int at = line();
    // A '(' after a blank that ends the statement's name starts its first argument: `Foo (a), b`.
    ExprPtr target = postfix(primary_name_or_with(), /*statement=*/true);
    // `arr (0) = v` assigns the element: the parentheses are the target's when '=' follows them.
    if (target->kind == ExprKind::Name && is(Tok::LParen) && equal_after_parentheses()) target = postfix(std::move(target));
    if (accept(Tok::Equal)) {
      auto s = make_stmt(StmtKind::Assign, at);
      s->target = std::move(target);
      s->value = expression();
      end_statement();
      return s;
    }
    auto s = make_stmt(StmtKind::Call, at);
    if (at_statement_boundary()) {
      // `Foo(a, b)` as a statement: only Call takes a parenthesised list of arguments.
      if (target->kind == ExprKind::Call && target->args.size() > 1) throw SyntaxError{kCannotUseParensCallingSub, at};
      // `Foo(a)` as a statement passes a by value, as `Foo (a)` does.
      if (target->kind == ExprKind::Call && target->args.size() == 1 && target->args[0]->kind != ExprKind::Missing) {
        auto paren = make(ExprKind::Paren, target->line);
        paren->left = std::move(target->args[0]);
        target->args[0] = std::move(paren);
      }
      s->target = std::move(target);
      end_statement();
      return s;
    }
    // Arguments without parentheses. `Foo (a, b)` is the parenthesised list again.
    if (parenthesised_list_ends_statement()) throw SyntaxError{kCannotUseParensCallingSub, at};
    auto call = make(ExprKind::Call, at);
    call->left = std::move(target);
    argument_list(call->args, /*in_parens=*/false);
    s->target = std::move(call);
    end_statement();
    return s;
  }

  // True when the tokens ahead are `( ... )` and '=' comes right after the ')'.
  bool equal_after_parentheses() const {
    int depth = 0;
    for (std::size_t k = 0;; ++k) {
      const Token& t = peek(k);
      if (t.kind == Tok::EndOfSource || t.kind == Tok::EndOfStatement) return false;
      if (t.kind == Tok::LParen) ++depth;
      if (t.kind == Tok::RParen && --depth == 0) return peek(k + 1).kind == Tok::Equal;
    }
  }

  // True when the tokens ahead are `( a, b )` and the statement ends after the ')'.
  bool parenthesised_list_ends_statement() const {
    if (!is(Tok::LParen)) return false;
    int depth = 0;
    bool comma = false;
    for (std::size_t k = 0;; ++k) {
      const Token& t = peek(k);
      if (t.kind == Tok::EndOfSource || t.kind == Tok::EndOfStatement) return false;
      if (t.kind == Tok::LParen) ++depth;
      if (t.kind == Tok::Comma && depth == 1) comma = true;
      if (t.kind == Tok::RParen && --depth == 0) {
        const Token& after = peek(k + 1);
        return comma && (after.kind == Tok::EndOfStatement || after.kind == Tok::EndOfSource ||
                         (in_single_line_if_ && after.kind == Tok::Name && same(after.text, u"Else")));
      }
    }
  }

  // --- expressions ------------------------------------------------------------------------------
  ExprPtr expression() { return imp_level(); }

  // One precedence level: operators of a row, left to right, over the next level's operands.
  struct OpRow {
    Tok tok;                 // a symbol, or Tok::Name with `word`
    std::u16string_view word;
    Op op;
  };
  ExprPtr level(ExprPtr (Parser::*next_level)(), std::initializer_list<OpRow> rows) {
    ExprPtr left = (this->*next_level)();
    for (;;) {
      const OpRow* hit = nullptr;
      for (const OpRow& r : rows)
        if (r.word.empty() ? is(r.tok) : is(r.word)) hit = &r;
      if (!hit) return left;
      const int at = line();
      next();
      auto e = make(ExprKind::Binary, at);
      e->op = hit->op;
      e->left = std::move(left);
      e->right = (this->*next_level)();
      left = std::move(e);
    }
  }

  ExprPtr imp_level() { return level(&Parser::eqv_level, {{Tok::Name, u"Imp", Op::Imp}}); }
  ExprPtr eqv_level() { return level(&Parser::xor_level, {{Tok::Name, u"Eqv", Op::Eqv}}); }
  ExprPtr xor_level() { return level(&Parser::or_level, {{Tok::Name, u"Xor", Op::Xor}}); }
  ExprPtr or_level() { return level(&Parser::and_level, {{Tok::Name, u"Or", Op::Or}}); }
  ExprPtr and_level() { return level(&Parser::not_level, {{Tok::Name, u"And", Op::And}}); }

  ExprPtr not_level() {
    if (is(u"Not")) {
      const int at = line();
      next();
      auto e = make(ExprKind::Unary, at);
      e->op = Op::Not;
      e->left = not_level();
      return e;
    }
    return comparison_level();
  }

  ExprPtr comparison_level() {
    ExprPtr left = concat_level();
    for (;;) {
      Op op;
      switch (peek().kind) {
        case Tok::Equal: op = Op::Eq; break;
        case Tok::NotEqual: op = Op::Ne; break;
        case Tok::Less: op = Op::Lt; break;
        case Tok::Greater: op = Op::Gt; break;
        case Tok::LessEqual: op = Op::Le; break;
        case Tok::GreaterEqual: op = Op::Ge; break;
        default:
          if (!is(u"Is")) return left;
          op = Op::Is;
      }
      const int at = line();
      next();
      auto e = make(ExprKind::Binary, at);
      e->op = op;
      e->left = std::move(left);
      e->right = concat_level();
      left = std::move(e);
    }
  }

  ExprPtr concat_level() { return level(&Parser::additive_level, {{Tok::Ampersand, {}, Op::Concat}}); }
  ExprPtr additive_level() {
    return level(&Parser::mod_level, {{Tok::Plus, {}, Op::Add}, {Tok::Minus, {}, Op::Sub}});
  }
  ExprPtr mod_level() { return level(&Parser::intdiv_level, {{Tok::Name, u"Mod", Op::Mod}}); }
  ExprPtr intdiv_level() { return level(&Parser::multiplicative_level, {{Tok::Backslash, {}, Op::IntDiv}}); }
  ExprPtr multiplicative_level() {
    return level(&Parser::unary_level, {{Tok::Star, {}, Op::Mul}, {Tok::Slash, {}, Op::Div}});
  }

  ExprPtr unary_level() {
    if (is(Tok::Minus) || is(Tok::Plus)) {
      const int at = line();
      const bool minus = next().kind == Tok::Minus;
      ExprPtr operand = unary_level();
      if (!minus) return operand;
      auto e = make(ExprKind::Unary, at);
      e->op = Op::Neg;
      e->left = std::move(operand);
      return e;
    }
    return power_level();
  }

  ExprPtr power_level() {
    ExprPtr left = postfix(primary());
    while (is(Tok::Caret)) {
      const int at = line();
      next();
      auto e = make(ExprKind::Binary, at);
      e->op = Op::Power;
      e->left = std::move(left);
      // The exponent may carry its own sign: 2 ^ -1.
      if (is(Tok::Minus)) {
        const int m = line();
        next();
        auto neg = make(ExprKind::Unary, m);
        neg->op = Op::Neg;
        neg->left = postfix(primary());
        e->right = std::move(neg);
      } else {
        e->right = postfix(primary());
      }
      left = std::move(e);
    }
    return left;
  }

  ExprPtr new_expression() {
    const int at = line();
    next();
    auto e = make(ExprKind::New, at);
    e->name = identifier();
    return e;
  }

  ExprPtr primary_name_or_with() {
    if (is(Tok::Dot)) return with_member();
    if (is(u"Me")) {
      next();
      return make(ExprKind::Me, line());
    }
    return name_expression();
  }

  ExprPtr with_member() {
    const int at = line();
    next();
    if (!is(Tok::Name)) fail(kExpectedIdentifier);
    auto e = make(ExprKind::Member, at);
    e->name = next().text;
    return e;
  }

  ExprPtr primary() {
    const Token& t = peek();
    const int at = t.line;
    switch (t.kind) {
      case Tok::Number:
      case Tok::String:
      case Tok::Date: {
        auto e = make(ExprKind::Literal, at);
        e->value = next().value;
        e->numeric_constant = t.kind == Tok::Number;
        return e;
      }
      case Tok::LParen: {
        next();
        auto e = make(ExprKind::Paren, at);
        e->left = expression();
        expect(Tok::RParen, kExpectedCloseParen);
        return e;
      }
      case Tok::Dot: return with_member();
      case Tok::Name: break;
      default: fail(kExpectedExpression);
    }
    if (is(u"True") || is(u"False")) {
      auto e = make(ExprKind::Literal, at);
      e->value = Variant::boolean(same(next().text, u"True"));
      return e;
    }
    if (is(u"Empty")) return next(), make(ExprKind::Literal, at);
    if (is(u"Null")) {
      next();
      auto e = make(ExprKind::Literal, at);
      e->value = Variant::null();
      return e;
    }
    if (is(u"Nothing")) {
      next();
      auto e = make(ExprKind::Literal, at);
      e->value = Variant::object(nullptr);
      return e;
    }
    if (is(u"Me")) return next(), make(ExprKind::Me, at);
    if (is(u"New")) return new_expression();
    if (is(u"Not")) return not_level();  // an operand of a tighter operator: a & Not b
    if (reserved(t.text)) fail(kExpectedExpression);
    return name_expression();
  }

  // Member access and calls after a primary: a.b, a(1), a.b(1).c
  ExprPtr postfix(ExprPtr e, bool statement = false) {
    for (;;) {
      if (statement && is(Tok::LParen) && peek().space_before && (e->kind == ExprKind::Name || e->kind == ExprKind::Member)) {
        // `Foo (a) & b` and `Foo (a), b` pass arguments without the call's parentheses; only a
        // lone `Foo (a)` is ambiguous and means the same either way (a by value).
        return e;
      }
      if (is(Tok::Dot) && !peek().space_before) {
        const int at = line();
        next();
        if (!is(Tok::Name)) fail(kExpectedIdentifier);
        auto m = make(ExprKind::Member, at);
        m->name = next().text;
        m->left = std::move(e);
        e = std::move(m);
      } else if (is(Tok::LParen) && (e->kind != ExprKind::Literal)) {
        const int at = line();
        next();
        auto c = make(ExprKind::Call, at);
        c->left = std::move(e);
        argument_list(c->args, true);
        expect(Tok::RParen, kExpectedCloseParen);
        e = std::move(c);
      } else {
        return e;
      }
    }
  }

  void argument_list(std::vector<ExprPtr>& args, bool in_parens) {
    auto ends = [&] {
      return in_parens ? is(Tok::RParen) : at_statement_boundary();
    };
    if (ends()) return;
    for (;;) {
      if (is(Tok::Comma) || ends()) {
        args.push_back(make(ExprKind::Missing, line()));
      } else {
        args.push_back(expression());
      }
      if (!accept(Tok::Comma)) break;
      if (ends()) {
        args.push_back(make(ExprKind::Missing, line()));
        break;
      }
    }
  }

  std::vector<Token> t_;
  std::size_t i_ = 0;
  ParsedProgram* out_ = nullptr;
  Procedure* proc_ = nullptr;
  std::vector<Declared>* proc_local_names_ = nullptr;
  ClassDecl* class_ = nullptr;
  int depth_ = 0;
  bool in_single_line_if_ = false;
};

}  // namespace

ParsedProgram parse_program(std::vector<Token> tokens, const BlankPageText& blank_text) {
  return Parser(std::move(tokens)).program(blank_text);
}

ExprPtr parse_expression(std::vector<Token> tokens) { return Parser(std::move(tokens)).lone_expression(); }

std::int32_t ClassDecl::find(StringView member) const {
  for (std::size_t i = 0; i < members.size(); ++i)
    if (text::equal_case_blind(members[i].name, member)) return static_cast<std::int32_t>(i);
  return -1;
}

}  // namespace tavrelle::vbscript
