// JScript's error numbers and texts for what the engine raises. The engine words its errors its own
// way ("cannot read property 'x' of null"); pages show and compare JScript's ("'o' is null or not
// an object", 0x800A138F). Each rule below matches one engine message; the rest keep the message.
#include "host/jscript/error_texts.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <span>

#include "host/jscript/jscript_engine.h"
#include "host/jscript/script_binding.h"

namespace tavrelle::jscript {

namespace {

// Beside the numbers of jscript_engine.h and script_binding.h: kObjectExpected is also "'x' is null
// or not an object"; kFunctionExpected also "Object expected" for a call of nothing.
constexpr HResult kFunctionExpected = hresult(0x800A138A);
constexpr HResult kNoAction = hresult(0x800A01BD);
constexpr HResult kNoValidPrototype = hresult(0x800A139F);
constexpr HResult kBadArrayLength = hresult(0x800A13A5);
constexpr HResult kBadUriCharacter = hresult(0x800A13A0);
constexpr HResult kBadUriEncoding = hresult(0x800A13A1);
constexpr HResult kBadFractionDigits = hresult(0x800A13A2);
constexpr HResult kBadPrecision = hresult(0x800A13A3);

// Compile errors: the engine's message, JScript's number and text.
struct CompileRule {
  std::string_view message;
  std::uint32_t number;
  std::string_view text;
};
constexpr CompileRule kCompileRules[] = {
    {"unterminated statement", 0x800A03EC, "Expected ';'"},
    {"unterminated string", 0x800A03F7, "Unterminated string constant"},
    {"unterminated comment", 0x800A03F8, "Unterminated comment"},
    {"invalid return", 0x800A03FA, "'return' statement outside of function"},
    {"invalid break/continue label", 0x800A03FB, "Can't have 'break' outside of loop"},
    {"expected identifier", 0x800A03F2, "Expected identifier"},
    {"invalid variable declaration", 0x800A03F2, "Expected identifier"},
    {"invalid token", 0x800A03F6, "Invalid character"},
    {"invalid escape", 0x800A03F6, "Invalid character"},
    {"invalid number literal", 0x800A03F5, "Invalid number"},
    {"duplicate label", 0x800A0401, "Label redefined"},
};

// Regular expressions that do not compile, in a literal or in new RegExp(...).
constexpr CompileRule kRegExpRules[] = {
    {"invalid regexp quantifier", 0x800A139A, "Unexpected quantifier"},
    {"quantifier without preceding atom", 0x800A139A, "Unexpected quantifier"},
    {"unterminated character class", 0x800A139B, "Expected ']' in regular expression"},
    {"unexpected end of pattern", 0x800A139C, "Expected ')' in regular expression"},
    {"unexpected closing parenthesis", 0x800A1399, "Syntax error in regular expression"},
    {"invalid regexp escape", 0x800A1399, "Syntax error in regular expression"},
    {"invalid regexp group", 0x800A1399, "Syntax error in regular expression"},
    {"invalid regexp character", 0x800A1399, "Syntax error in regular expression"},
    {"invalid range", 0x800A1399, "Syntax error in regular expression"},
    {"invalid backreference(s)", 0x800A1399, "Syntax error in regular expression"},
    {"unexpected token in regexp", 0x800A1399, "Syntax error in regular expression"},
    {"quantifier values invalid (qmin > qmax)", 0x800A1399, "Syntax error in regular expression"},
    {"invalid regexp flags", 0x800A1399, "Syntax error in regular expression"},
};

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// The key as the engine quoted it: 'x' for a name, a number as it stands.
std::string_view unquoted(std::string_view key) {
  if (key.size() >= 2 && key.front() == '\'' && key.back() == '\'') return key.substr(1, key.size() - 2);
  return key;
}

// The expression that ends just before `end` in `line`: names joined by dots, indexes, and calls,
// whose arguments JScript shows as "(...)". Empty when there is none.
std::string expression_before(std::string_view line, std::size_t end) {
  std::string out;
  std::size_t at = end;
  while (at > 0) {
    while (at > 0 && line[at - 1] == ' ') --at;
    if (at == 0) break;
    const char c = line[at - 1];
    if (c == ')' || c == ']') {
      const char open = c == ')' ? '(' : '[';
      int depth = 0;
      std::size_t i = at;
      while (i > 0) {
        --i;
        if (line[i] == c) ++depth;
        else if (line[i] == open && --depth == 0) break;
      }
      if (depth != 0) return {};
      out.insert(0, c == ')' ? std::string("(...)") : std::string(line.substr(i, at - i)));
      at = i;
      continue;
    }
    if (!is_name_char(c)) break;
    std::size_t start = at;
    while (start > 0 && is_name_char(line[start - 1])) --start;
    out.insert(0, line.substr(start, at - start));
    at = start;
    while (at > 0 && line[at - 1] == ' ') --at;
    if (at > 0 && line[at - 1] == '.') {
      out.insert(0, ".");
      --at;
      continue;
    }
    break;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '(' || std::isdigit(static_cast<unsigned char>(out[0])))) return {};
  return out;
}

// The object expression of the member `key` (`o` in `o.key` or `o[...]`) on the line.
std::optional<std::string> member_base(std::string_view line, std::string_view key) {
  const bool is_name = !key.empty() && std::all_of(key.begin(), key.end(), is_name_char);
  for (std::size_t i = 0; i < line.size(); ++i) {
    std::size_t base_end = std::string_view::npos;
    if (is_name && line[i] == '.') {
      std::size_t j = i + 1;
      while (j < line.size() && line[j] == ' ') ++j;
      if (line.substr(j, key.size()) == key && (j + key.size() == line.size() || !is_name_char(line[j + key.size()])))
        base_end = i;
    } else if (line[i] == '[') {
      base_end = i;
    }
    if (base_end == std::string_view::npos) continue;
    std::string base = expression_before(line, base_end);
    if (!base.empty()) return base;
  }
  return std::nullopt;
}

// "X expected" type errors, by the engine's (or the binding's) word for X, lower case.
struct ExpectedRule {
  std::string_view what;
  std::uint32_t number;
  std::string_view text;
};
constexpr ExpectedRule kExpectedRules[] = {
    {"number", 0x800A1389, "Number expected"},         {"string", 0x800A138D, "String expected"},
    {"date", 0x800A138E, "Date object expected"},      {"boolean", 0x800A1392, "Boolean expected"},
    {"vbarray", 0x800A1395, "VBArray expected"},       {"enumerator", 0x800A1397, "Enumerator object expected"},
    {"regexp", 0x800A1398, "Regular Expression object expected"},
};

ScriptErrorText type_error_text(std::string_view message, std::string_view line) {
  constexpr std::string_view kExpected = " expected";
  if (message.size() > kExpected.size() && message.substr(message.size() - kExpected.size()) == kExpected) {
    std::string what(message.substr(0, message.size() - kExpected.size()));
    for (char& c : what) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const ExpectedRule& rule : kExpectedRules)
      if (what == rule.what) return {hresult(rule.number), std::string(rule.text)};
  }
  for (std::string_view prefix : {"cannot read property ", "cannot write property "}) {
    if (!starts_with(message, prefix)) continue;
    const std::string_view rest = message.substr(prefix.size());
    const std::size_t of = rest.rfind(" of ");
    if (of == std::string_view::npos) break;
    if (const std::optional<std::string> base = member_base(line, unquoted(rest.substr(0, of))))
      return {kObjectExpected, "'" + *base + "' is null or not an object"};
    return {kObjectExpected, "Object expected"};
  }
  if (message.size() > 18 && message.substr(message.size() - 18) == " not constructable")
    return {kNoAction, "Object doesn't support this action"};
  if (message == "invalid instanceof rval") return {kFunctionExpected, "Function expected"};
  if (starts_with(message, "object required")) return {kObjectExpected, "Object expected"};
  if (message == "instanceof rval has no .prototype")
    return {kNoValidPrototype, "Function does not have a valid prototype object"};
  const std::size_t not_callable = message.find(" not callable");
  if (not_callable != std::string_view::npos) {
    if (message.find("(property ", not_callable) != std::string_view::npos)
      return {kNoSuchMember, "Object doesn't support this property or method"};
    const std::string_view what = message.substr(0, not_callable);
    if (what == "undefined" || what == "null") return {kFunctionExpected, "Object expected"};
    return {kFunctionExpected, "Function expected"};
  }
  return {kObjectExpected, std::string(message)};
}

}  // namespace

HResult script_error_number(std::string_view name, std::string_view message) {
  return script_error_text(name, message, {}).number;
}

ScriptErrorText script_error_text(std::string_view name, std::string_view message, std::string_view line) {
  if (name == "SyntaxError") {
    // Compile errors end in the engine's line ("unterminated string (line 3)").
    if (const std::size_t at = message.rfind(" (line "); at != std::string_view::npos && message.back() == ')')
      message = message.substr(0, at);
    for (const auto& rules : {std::span<const CompileRule>(kCompileRules), std::span<const CompileRule>(kRegExpRules)})
      for (const CompileRule& rule : rules)
        if (message == rule.message) return {hresult(rule.number), std::string(rule.text)};
    return {kSyntaxError, "Syntax error"};
  }
  if (name == "ReferenceError") {
    // "identifier 'x' undefined" reads "'x' is undefined".
    constexpr std::string_view kPrefix = "identifier ", kSuffix = " undefined";
    if (starts_with(message, kPrefix) && message.size() > kPrefix.size() + kSuffix.size() &&
        message.substr(message.size() - kSuffix.size()) == kSuffix)
      return {kUndefinedName, std::string(message.substr(kPrefix.size(), message.size() - kPrefix.size() - kSuffix.size())) +
                                  " is undefined"};
    return {kUndefinedName, std::string(message)};
  }
  if (name == "TypeError") return type_error_text(message, line);
  if (name == "RangeError") {
    if (message.find("callstack limit") != std::string_view::npos) return {kOutOfStackSpace, "Out of stack space"};
    if (message == "invalid array length" || message == "invalid length")
      return {kBadArrayLength, "Array length must be a finite positive integer"};
    // The engine says "number outside range" for every number method; the line says which it was.
    if (message == "number outside range") {
      if (line.find("toPrecision") != std::string_view::npos) return {kBadPrecision, "The precision is out of range"};
      if (line.find("toFixed") != std::string_view::npos || line.find("toExponential") != std::string_view::npos)
        return {kBadFractionDigits, "The number of fractional digits is out of range"};
    }
  }
  if (name == "URIError") {
    if (line.find("decodeURI") != std::string_view::npos) return {kBadUriEncoding, "The URI to be decoded is not a valid encoding"};
    if (line.find("encodeURI") != std::string_view::npos)
      return {kBadUriCharacter, "The URI to be encoded contains an invalid character"};
  }
  return {kUncaughtException, std::string(message)};
}

}  // namespace tavrelle::jscript
