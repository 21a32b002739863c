// Conditional compilation: one pass over the program that copies it, lexing only as far as telling
// code from strings, comments and regular expressions (a `/*@` inside a string is text). Once
// conditional compilation is on, `@` words are directives or variables; the branch stack says
// whether the text in hand is kept or blanked.
#include "host/jscript/conditional_compilation.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "host/jscript/engine_version.h"
#include "host/jscript/program_text.h"

namespace tavrelle::jscript {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A variable's value: a number (NaN when undefined) or a Boolean.
struct Value {
  bool is_boolean = false;
  double number = kNaN;

  static Value boolean(bool b) { return {true, b ? 1.0 : 0.0}; }
  bool truthy() const { return number != 0 && !std::isnan(number); }
  std::int32_t int32() const {
    if (!std::isfinite(number)) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(std::trunc(number))));
  }
  // As the program is to read it.
  std::string text() const {
    if (is_boolean) return number != 0 ? "true" : "false";
    if (std::isnan(number)) return "NaN";
    if (std::isinf(number)) return number > 0 ? "Infinity" : "(-Infinity)";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", number);
    return number < 0 ? std::string("(") + buf + ")" : buf;
  }
};

bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }
bool is_name_char(char c) { return is_name_start(c) || std::isdigit(static_cast<unsigned char>(c)); }

// The expressions of @if, @elif and @set: numbers, true and false, variables, and the operators of
// the language, by their precedence. Reads from `at`, leaves `at` after what it read.
class ExpressionReader {
 public:
  ExpressionReader(std::string_view text, std::size_t at, const std::map<std::string, Value, std::less<>>& variables)
      : text_(text), at_(at), variables_(variables) {}

  std::optional<Value> read() {
    Value v = binary(0);
    if (failed_) return std::nullopt;
    return v;
  }
  std::size_t at() const { return at_; }

 private:
  // Operators from the loosest binding (level 0) to the tightest.
  static constexpr std::string_view kLevels[][4] = {
      {"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"===", "!==", "==", "!="}, {"<=", ">=", "<", ">"},
      {">>>", "<<", ">>"}, {"+", "-"}, {"*", "/", "%"},
  };
  static constexpr int kLevelCount = static_cast<int>(std::size(kLevels));

  void skip_space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n')) ++at_;
  }

  // The operator of `level` at the read position, taken; empty when there is none.
  std::string_view take_operator(int level) {
    skip_space();
    for (std::string_view op : kLevels[level]) {
      if (op.empty() || text_.substr(at_, op.size()) != op) continue;
      // "|" is not the start of "||", nor "&" of "&&", nor "<" of "<<".
      const char next = at_ + op.size() < text_.size() ? text_[at_ + op.size()] : '\0';
      if ((op == "|" && next == '|') || (op == "&" && next == '&') || ((op == "<" || op == ">") && next == op[0]) ||
          (op == ">>" && next == '>'))
        continue;
      at_ += op.size();
      return op;
    }
    return {};
  }

  Value binary(int level) {
    if (level == kLevelCount) return unary();
    Value left = binary(level + 1);
    for (std::string_view op = take_operator(level); !op.empty() && !failed_; op = take_operator(level)) {
      const Value right = binary(level + 1);
      left = apply(op, left, right);
    }
    return left;
  }

  static Value apply(std::string_view op, const Value& a, const Value& b) {
    const double x = a.number, y = b.number;
    if (op == "||") return a.truthy() ? a : b;
    if (op == "&&") return a.truthy() ? b : a;
    if (op == "|") return {false, static_cast<double>(a.int32() | b.int32())};
    if (op == "^") return {false, static_cast<double>(a.int32() ^ b.int32())};
    if (op == "&") return {false, static_cast<double>(a.int32() & b.int32())};
    if (op == "==") return Value::boolean(x == y);
    if (op == "!=") return Value::boolean(x != y);
    if (op == "===") return Value::boolean(a.is_boolean == b.is_boolean && x == y);
    if (op == "!==") return Value::boolean(a.is_boolean != b.is_boolean || x != y);
    if (op == "<") return Value::boolean(x < y);
    if (op == ">") return Value::boolean(x > y);
    if (op == "<=") return Value::boolean(x <= y);
    if (op == ">=") return Value::boolean(x >= y);
    const int shift = b.int32() & 31;
    if (op == "<<") return {false, static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(a.int32()) << shift))};
    if (op == ">>") return {false, static_cast<double>(a.int32() >> shift)};
    if (op == ">>>") return {false, static_cast<double>(static_cast<std::uint32_t>(a.int32()) >> shift)};
    if (op == "+") return {false, x + y};
    if (op == "-") return {false, x - y};
    if (op == "*") return {false, x * y};
    if (op == "/") return {false, x / y};
    return {false, std::fmod(x, y)};
  }

  Value unary() {
    skip_space();
    if (at_ >= text_.size()) return fail();
    const char c = text_[at_];
    if (c == '!' && text_.substr(at_, 2) != "!=") {
      ++at_;
      return Value::boolean(!unary().truthy());
    }
    if (c == '-' || c == '+' || c == '~') {
      ++at_;
      const Value v = unary();
      if (c == '-') return {false, -v.number};
      if (c == '~') return {false, static_cast<double>(~v.int32())};
      return {false, v.number};
    }
    return primary();
  }

  Value primary() {
    const char c = text_[at_];
    if (c == '(') {
      ++at_;
      const Value v = binary(0);
      skip_space();
      if (at_ >= text_.size() || text_[at_] != ')') return fail();
      ++at_;
      return v;
    }
    if (c == '@') {
      std::size_t end = at_ + 1;
      while (end < text_.size() && is_name_char(text_[end])) ++end;
      const std::string_view name = text_.substr(at_ + 1, end - at_ - 1);
      at_ = end;
      const auto it = variables_.find(name);
      return it == variables_.end() ? Value{} : it->second;
    }
    if (is_name_start(c)) {
      std::size_t end = at_;
      while (end < text_.size() && is_name_char(text_[end])) ++end;
      const std::string_view word = text_.substr(at_, end - at_);
      at_ = end;
      if (word == "true") return Value::boolean(true);
      if (word == "false") return Value::boolean(false);
      return Value{};
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      const std::string rest(text_.substr(at_, 64));
      char* end = nullptr;
      const double n = std::strtod(rest.c_str(), &end);
      if (end == rest.c_str()) return fail();
      at_ += static_cast<std::size_t>(end - rest.c_str());
      return {false, n};
    }
    return fail();
  }

  Value fail() {
    failed_ = true;
    return Value{};
  }

  std::string_view text_;
  std::size_t at_;
  const std::map<std::string, Value, std::less<>>& variables_;
  bool failed_ = false;
};

class Preprocessor {
 public:
  explicit Preprocessor(std::string_view in) : in_(in) {
    out_.reserve(in.size());
    variables_["_jscript"] = Value::boolean(true);
    variables_["_jscript_version"] = {false, kEngineMajorVersion + kEngineMinorVersion / 10.0};
    variables_["_jscript_build"] = {false, static_cast<double>(kEngineBuildVersion)};
    variables_["_win32"] = Value::boolean(true);
    variables_["_x86"] = Value::boolean(true);
  }

  std::string run() {
    while (at_ < in_.size()) step();
    return std::move(out_);
  }

 private:
  struct Branch {
    bool outer_kept;  // whether the text around the @if is kept
    bool taken;       // whether one of its branches has been kept already
    bool kept;
  };

  bool kept() const { return branches_.empty() || branches_.back().kept; }
  bool starts(std::string_view s) const { return in_.substr(at_, s.size()) == s; }

  // Copies `n` characters, or blanks them when the branch in hand is dropped (line ends stay).
  void copy(std::size_t n) {
    for (std::size_t end = std::min(in_.size(), at_ + n); at_ < end; ++at_) out_ += kept() || in_[at_] == '\n' ? in_[at_] : ' ';
  }
  void blank(std::size_t n) {
    for (std::size_t end = std::min(in_.size(), at_ + n); at_ < end; ++at_) out_ += in_[at_] == '\n' ? '\n' : ' ';
  }

  void step() {
    const char c = in_[at_];
    if (in_cc_comment_ && starts("@*/")) {
      blank(3);
      in_cc_comment_ = false;
      return;
    }
    if (in_cc_line_ && c == '\n') in_cc_line_ = false;
    if (c == '"' || c == '\'') return string_literal();
    if (c == '/' && at_ + 1 < in_.size()) {
      const char next = in_[at_ + 1];
      if (next == '/' || next == '*') return comment(next == '*');
      if (regex_may_start()) return regex_literal();
    }
    if (c == '@' && at_ + 1 < in_.size() && is_name_start(in_[at_ + 1])) {
      if (active_) return directive();
      if (starts("@cc_on")) {
        active_ = true;
        return blank(6);
      }
    }
    if (!std::isspace(static_cast<unsigned char>(c))) last_ = c;
    copy(1);
  }

  void string_literal() {
    last_ = 'a';
    copy(string_literal_end(in_, at_) - at_);
  }

  void comment(bool block) {
    if (at_ + 2 < in_.size() && in_[at_ + 2] == '@' && !in_cc_comment_ && !in_cc_line_) {
      active_ = active_ || in_.substr(at_ + 3, 5) == "cc_on";
      if (active_) {
        // The @ also begins the word after it (/*@if, /*@end); alone it is blanked.
        const bool word_follows = at_ + 3 < in_.size() && is_name_start(in_[at_ + 3]);
        blank(word_follows ? 2 : 3);
        (block ? in_cc_comment_ : in_cc_line_) = true;
        return;
      }
    }
    std::size_t end = block ? in_.find("*/", at_ + 2) : in_.find('\n', at_);
    end = end == std::string_view::npos ? in_.size() : end + (block ? 2 : 0);
    // A line comment inside /*@ ... @*/ ends where that does.
    if (!block && in_cc_comment_) end = std::min(end, in_.find("@*/", at_));
    copy(end - at_);
  }

  // A slash starts a regular expression where a value could not end: not after a name, a number or
  // a closing bracket.
  bool regex_may_start() const { return !(is_name_char(last_) || last_ == ')' || last_ == ']'); }

  void regex_literal() {
    last_ = 'a';
    copy(regex_literal_end(in_, at_) - at_);
  }

  std::string_view word_at(std::size_t from) const {
    std::size_t end = from;
    while (end < in_.size() && is_name_char(in_[end])) ++end;
    return in_.substr(from, end - from);
  }

  // An expression from `from`; its value, and where it ends (`from` when it does not read).
  std::pair<Value, std::size_t> expression(std::size_t from) const {
    ExpressionReader reader(in_, from, variables_);
    const std::optional<Value> v = reader.read();
    return v ? std::pair{*v, reader.at()} : std::pair{Value{}, from};
  }

  void directive() {
    const std::string_view word = word_at(at_ + 1);
    const std::size_t after = at_ + 1 + word.size();
    if (word == "cc_on") return blank(after - at_);
    if (word == "if" || word == "elif") {
      const auto [value, end] = expression(after);
      if (word == "if") {
        branches_.push_back({kept(), value.truthy(), kept() && value.truthy()});
      } else if (!branches_.empty()) {
        Branch& b = branches_.back();
        b.kept = b.outer_kept && !b.taken && value.truthy();
        b.taken = b.taken || value.truthy();
      }
      return blank(end - at_);
    }
    if (word == "else") {
      if (!branches_.empty()) {
        Branch& b = branches_.back();
        b.kept = b.outer_kept && !b.taken;
        b.taken = true;
      }
      return blank(after - at_);
    }
    if (word == "end") {
      if (!branches_.empty()) branches_.pop_back();
      return blank(after - at_);
    }
    if (word == "set") {
      std::size_t at = after;
      while (at < in_.size() && (in_[at] == ' ' || in_[at] == '\t')) ++at;
      if (at < in_.size() && in_[at] == '@') {
        const std::string_view name = word_at(at + 1);
        at += 1 + name.size();
        while (at < in_.size() && (in_[at] == ' ' || in_[at] == '\t')) ++at;
        if (at < in_.size() && in_[at] == '=') {
          const auto [value, end] = expression(at + 1);
          if (kept()) variables_[std::string(name)] = value;
          return blank(end - at_);
        }
      }
      return blank(after - at_);
    }
    // A variable in code.
    const auto it = variables_.find(word);
    const std::string text = it == variables_.end() ? Value{}.text() : it->second.text();
    if (kept()) out_ += text;
    else out_.append(text.size(), ' ');
    at_ = after;
    last_ = 'a';
  }

  std::string_view in_;
  std::size_t at_ = 0;
  std::string out_;
  bool active_ = false;
  bool in_cc_comment_ = false;  // in /*@ ... @*/, whose text is code
  bool in_cc_line_ = false;     // in //@ to the end of the line
  char last_ = '\0';            // the last character of code that is no space
  std::vector<Branch> branches_;
  std::map<std::string, Value, std::less<>> variables_;
};

}  // namespace

std::string apply_conditional_compilation(std::string_view program) {
  if (program.find("@cc_on") == std::string_view::npos) return std::string(program);
  return Preprocessor(program).run();
}

}  // namespace tavrelle::jscript
