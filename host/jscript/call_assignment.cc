// One pass over the program, lexing only as far as telling code from strings, comments and regular
// expressions, with a stack of the open parentheses: a `)` that closes the parentheses of a call and
// is followed by an assignment operator marks that call for the amendment.
#include "host/jscript/call_assignment.h"

#include "host/jscript/program_text.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace tavrelle::jscript {

namespace {

bool is_name_start(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}
bool is_name_char(char c) { return is_name_start(c) || std::isdigit(static_cast<unsigned char>(c)); }

// Words after which `(` opens no call and `/` starts a regular expression.
bool is_keyword(std::string_view w) {
  static constexpr std::string_view kWords[] = {
      "break", "case",   "catch", "continue", "default", "delete", "do",   "else",       "finally", "for",
      "function", "if",  "in",    "instanceof", "new",   "return", "switch", "throw",    "try",     "typeof",
      "var",   "void",   "while", "with"};
  return std::find(std::begin(kWords), std::end(kWords), w) != std::end(kWords);
}

class Amender {
 public:
  explicit Amender(std::string_view in) : in_(in) {}

  std::string run() {
    while (at_ < in_.size()) step();
    if (marks_.empty()) return std::string(in_);
    // The name before each marked call's `(` and `.value` after its `)`, in the order of the offsets.
    std::vector<std::pair<std::size_t, bool>> points;  // offset, whether ".value" goes there
    for (const Mark& m : marks_) {
      points.emplace_back(m.open, false);
      points.emplace_back(m.close + 1, true);
    }
    std::sort(points.begin(), points.end());
    std::string out;
    out.reserve(in_.size() + marks_.size() * (kAssignMember.size() + 7));
    std::size_t copied = 0;
    for (auto [offset, value] : points) {
      out.append(in_, copied, offset - copied);
      if (value) {
        out += ".value";
      } else {
        out += '.';
        out += kAssignMember;
      }
      copied = offset;
    }
    out.append(in_, copied, std::string_view::npos);
    return out;
  }

 private:
  struct Open {
    std::size_t at;
    bool call;           // the parentheses of a call
    bool after_keyword;  // of `if`, `while`, `for` and the like
  };
  struct Mark {
    std::size_t open, close;
  };

  void step() {
    const char c = in_[at_];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++at_;
      return;
    }
    if (c == '"' || c == '\'') return string_literal();
    if (c == '/' && at_ + 1 < in_.size() && (in_[at_ + 1] == '/' || in_[at_ + 1] == '*')) return comment();
    if (c == '/' && regex_may_start()) return regex_literal();
    if (is_name_start(c)) return word();
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && at_ + 1 < in_.size() && std::isdigit(static_cast<unsigned char>(in_[at_ + 1]))))
      return number();
    if (c == '(') {
      open_.push_back({at_, last_ == Last::Name || last_ == Last::CloseBracket || last_ == Last::CloseParen,
                       last_ == Last::Keyword});
    } else if (c == ')') {
      last_ = Last::CloseParen;
      if (!open_.empty()) {
        const Open o = open_.back();
        open_.pop_back();
        if (o.call && assignment_follows(at_ + 1)) marks_.push_back({o.at, at_});
        // What follows `if (...)` and the like starts a statement: no call, and a slash there starts
        // a regular expression.
        if (o.after_keyword) last_ = Last::Other;
      }
      ++at_;
      return;
    }
    last_ = c == ']' ? Last::CloseBracket : c == '.' ? Last::Dot : Last::Other;
    ++at_;
  }

  // Whether an assignment operator (`=`, not `==`; or `+=` and the other compound ones) is next.
  bool assignment_follows(std::size_t from) const {
    std::size_t i = skip_space_and_comments(from);
    if (i >= in_.size()) return false;
    if (in_[i] == '=') return i + 1 >= in_.size() || in_[i + 1] != '=';
    static constexpr std::string_view kCompound[] = {">>>=", "<<=", ">>=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
    for (std::string_view op : kCompound)
      if (in_.substr(i, op.size()) == op) return true;
    return false;
  }

  std::size_t skip_space_and_comments(std::size_t i) const {
    while (i < in_.size()) {
      const char c = in_[i];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++i;
      } else if (c == '/' && i + 1 < in_.size() && in_[i + 1] == '/') {
        i = in_.find('\n', i);
        if (i == std::string_view::npos) return in_.size();
      } else if (c == '/' && i + 1 < in_.size() && in_[i + 1] == '*') {
        i = in_.find("*/", i + 2);
        if (i == std::string_view::npos) return in_.size();
        i += 2;
      } else {
        break;
      }
    }
    return i;
  }

  void word() {
    std::size_t end = at_;
    while (end < in_.size() && is_name_char(in_[end])) ++end;
    const std::string_view w = in_.substr(at_, end - at_);
    // A keyword after a dot is a member's name.
    last_ = last_ != Last::Dot && is_keyword(w) ? Last::Keyword : Last::Name;
    at_ = end;
  }

  void number() {
    while (at_ < in_.size() && (is_name_char(in_[at_]) || in_[at_] == '.' ||
                                ((in_[at_] == '+' || in_[at_] == '-') && (in_[at_ - 1] == 'e' || in_[at_ - 1] == 'E'))))
      ++at_;
    last_ = Last::Value;
  }

  void string_literal() {
    at_ = string_literal_end(in_, at_);
    last_ = Last::Value;
  }

  void comment() {
    const bool block = in_[at_ + 1] == '*';
    std::size_t end = block ? in_.find("*/", at_ + 2) : in_.find('\n', at_);
    at_ = end == std::string_view::npos ? in_.size() : end + (block ? 2 : 0);
  }

  // A slash starts a regular expression where a value could not end.
  bool regex_may_start() const {
    return last_ != Last::Name && last_ != Last::Value && last_ != Last::CloseParen && last_ != Last::CloseBracket;
  }

  void regex_literal() {
    at_ = regex_literal_end(in_, at_);
    while (at_ < in_.size() && is_name_char(in_[at_])) ++at_;  // flags
    last_ = Last::Value;
  }

  enum class Last { Other, Name, Keyword, Value, Dot, CloseParen, CloseBracket };

  std::string_view in_;
  std::size_t at_ = 0;
  Last last_ = Last::Other;
  std::vector<Open> open_;
  std::vector<Mark> marks_;
};

}  // namespace

std::string amend_call_assignments(std::string_view program) {
  if (program.find(')') == std::string_view::npos) return std::string(program);
  return Amender(program).run();
}

}  // namespace tavrelle::jscript
