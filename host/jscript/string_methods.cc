// String methods as JScript had them: the HTML methods, which wrap the text in a tag of capitals
// ("x".bold() is "<B>x</B>"; an attribute's value goes in as it stands), and substr, which reads a
// negative start as 0.
#include <algorithm>
#include <cmath>

#include "host/jscript/jscript_library.h"

namespace tavrelle::jscript {

namespace {

struct HtmlMethod {
  const char* name;
  const char* tag;
  const char* attribute;  // null: the method takes no argument
};
constexpr HtmlMethod kHtmlMethods[] = {
    {"anchor", "A", "NAME"},      {"big", "BIG", nullptr},      {"blink", "BLINK", nullptr},
    {"bold", "B", nullptr},       {"fixed", "TT", nullptr},     {"fontcolor", "FONT", "COLOR"},
    {"fontsize", "FONT", "SIZE"}, {"italics", "I", nullptr},    {"link", "A", "HREF"},
    {"small", "SMALL", nullptr},  {"strike", "STRIKE", nullptr}, {"sub", "SUB", nullptr},
    {"sup", "SUP", nullptr},
};

// The text of `this`; null and undefined have none.
void push_this_text(duk_context* ctx) {
  duk_push_this(ctx);
  if (duk_is_null_or_undefined(ctx, -1)) raise_type_error(ctx, "not object coercible");
  duk_to_string(ctx, -1);
}

duk_ret_t html_method(duk_context* ctx) {
  const HtmlMethod& m = kHtmlMethods[duk_get_current_magic(ctx)];
  const duk_idx_t start = duk_get_top(ctx);
  duk_push_string(ctx, "<");
  duk_push_string(ctx, m.tag);
  if (m.attribute) {
    duk_push_sprintf(ctx, " %s=\"", m.attribute);
    duk_dup(ctx, 0);
    duk_to_string(ctx, -1);
    duk_push_string(ctx, "\"");
  }
  duk_push_string(ctx, ">");
  push_this_text(ctx);
  duk_push_sprintf(ctx, "</%s>", m.tag);
  duk_concat(ctx, duk_get_top(ctx) - start);
  return 1;
}

// substr(start, length): from `start` (a negative one is 0), `length` characters or to the end.
duk_ret_t substr(duk_context* ctx) {
  push_this_text(ctx);
  const double size = static_cast<double>(duk_get_length(ctx, -1));
  double from = duk_to_number(ctx, 0);
  from = std::isnan(from) ? 0 : std::clamp(std::trunc(from), 0.0, size);
  double count = size - from;
  if (!duk_is_undefined(ctx, 1)) {
    const double n = duk_to_number(ctx, 1);
    count = std::isnan(n) ? 0 : std::clamp(std::trunc(n), 0.0, size - from);
  }
  duk_substring(ctx, -1, static_cast<duk_size_t>(from), static_cast<duk_size_t>(from + count));
  return 1;
}

}  // namespace

void install_string_methods(duk_context* ctx) {
  duk_get_global_string(ctx, "String");
  duk_get_prop_string(ctx, -1, "prototype");
  int index = 0;
  for (const HtmlMethod& m : kHtmlMethods) put_method(ctx, -1, m.name, html_method, m.attribute ? 1 : 0, index++);
  put_method(ctx, -1, "substr", substr, 2);
  duk_pop_2(ctx);
}

}  // namespace tavrelle::jscript
