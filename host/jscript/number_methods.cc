// Number.prototype.toLocaleString as JScript had it: the number as the server locale writes numbers,
// with its separators, grouping and digits after the decimal point ("1,234.50" in en-US), through
// the platform's number formatter. NaN and the infinities keep their names.
#include <cmath>

#include "host/jscript/jscript_library.h"
#include "host/jscript/value_conversion.h"
#include "platform/services/number_formatter.h"

namespace tavrelle::jscript {

namespace {

constexpr const char* kValueOfKey = "tavrelle.Number.valueOf";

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
}

}  // namespace tavrelle::jscript
