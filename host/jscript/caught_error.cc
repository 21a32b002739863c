#include "host/jscript/caught_error.h"

#include "host/jscript/page_writers.h"
#include "host/jscript/value_conversion.h"

namespace tavrelle::jscript {

duk_ret_t read_error(duk_context* ctx, void* udata) {
  auto& out = *static_cast<CaughtError*>(udata);
  const duk_idx_t err = duk_get_top_index(ctx);
  out.is_object = duk_is_object(ctx, err);
  if (!out.is_object) {
    duk_dup(ctx, err);
    duk_safe_to_string(ctx, -1);  // a primitive: no script runs
    out.message = get_string16(ctx, -1);
    duk_pop(ctx);
    return 0;
  }
  auto read = [&](const char* key, auto&& take) {
    if (!push_plain_property(ctx, err, key)) return;
    take();
    duk_pop(ctx);
  };
  read("name", [&] {
    if (duk_is_string(ctx, -1)) out.name = duk_get_string(ctx, -1);
  });
  read("number", [&] {
    if ((out.has_number = duk_is_number(ctx, -1))) out.number = duk_get_number(ctx, -1);
  });
  read("source", [&] {
    if ((out.has_source = duk_is_string(ctx, -1))) out.source = get_string16(ctx, -1);
  });
  read("description", [&] {
    if ((out.has_description = duk_is_string(ctx, -1))) out.description = get_string16(ctx, -1);
  });
  bool has_message = false;
  read("message", [&] {
    if ((has_message = duk_is_string(ctx, -1))) out.message = get_string16(ctx, -1);
  });
  if (!has_message) out.message = duk_is_array(ctx, err) ? u"[object Array]" : u"[object Object]";
  read(kScriptErrorFieldsKey, [&] { out.script_error = true; });
  read("lineNumber", [&] {
    if (duk_is_number(ctx, -1)) out.line = static_cast<int>(duk_get_number(ctx, -1));
  });
  return 0;
}

}  // namespace tavrelle::jscript
