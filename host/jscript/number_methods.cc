// Number.prototype.toLocaleString as JScript had it: the number as the server locale writes numbers,
// with its separators, grouping and digits after the decimal point ("1,234.50" in en-US), through
// the platform's number formatter. NaN and the infinities keep their names. parseInt as JScript had
// it: without a radix, a text that starts with 0 (after blanks and a sign) is octal, "010" is 8 and
// "08" is 0; "0x" still starts a hexadecimal number and any other text is decimal.
#include <cmath>
#include <string_view>

#include "host/jscript/jscript_library.h"
#include "host/jscript/value_conversion.h"
#include "platform/services/number_formatter.h"

namespace tavrelle::jscript {

namespace {

constexpr const char* kValueOfKey = "tavrelle.Number.valueOf";
constexpr const char* kParseIntKey = "tavrelle.parseInt";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

duk_ret_t parse_int(duk_context* ctx) {
  const bool no_radix = duk_is_undefined(ctx, 1) || duk_to_int32(ctx, 1) == 0;
  if (no_radix) {
    duk_size_t size = 0;
    const char* data = duk_to_lstring(ctx, 0, &size);
    std::string_view text(data, size);
    // Blanks as the engine skips them, the ASCII ones; a text with others goes to the engine.
    std::size_t at = 0;
    while (at < text.size() && is_blank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    if (at + 1 < text.size() && text[at] == '0' && text[at + 1] >= '0' && text[at + 1] <= '9') {
      double value = 0;
      for (++at; at < text.size() && text[at] >= '0' && text[at] <= '7'; ++at) value = value * 8 + (text[at] - '0');
      duk_push_number(ctx, negative ? -value : value);
      return 1;
    }
  }
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, kParseIntKey);
  duk_dup(ctx, 0);
  duk_dup(ctx, 1);
  duk_call(ctx, 2);
  return 1;
}

duk_ret_t number_to_locale_string(duk_context* ctx) {
  // The engine's valueOf reads a number or a Number object and refuses anything else.
  call_engine_method(ctx, kValueOfKey);
  const double n = duk_get_number(ctx, -1);
  if (!std::isfinite(n)) {
    duk_to_string(ctx, -1);
    return 1;
  }
  push_string16(ctx, format_number_text(n, {}, server_locale()));
  return 1;
}

}  // namespace

void install_number_methods(duk_context* ctx) {
  duk_get_global_string(ctx, "Number");
  duk_get_prop_string(ctx, -1, "prototype");
  keep_engine_method(ctx, -1, "valueOf", kValueOfKey);
  put_method(ctx, -1, "toLocaleString", number_to_locale_string, 0);
  duk_pop_2(ctx);
  duk_push_global_object(ctx);
  keep_engine_method(ctx, -1, "parseInt", kParseIntKey);
  put_method(ctx, -1, "parseInt", parse_int, 2);
  duk_pop(ctx);
}

}  // namespace tavrelle::jscript
