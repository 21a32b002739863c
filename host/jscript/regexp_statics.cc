// The legacy properties of RegExp that pages read after a match: RegExp.$1 to RegExp.$9, input
// ($_), index, lastIndex, lastMatch ($&), lastParen ($+), leftContext ($`) and rightContext ($'),
// and the lastIndex of the array exec returns. Every successful match of the engine (exec, test,
// match, replace, search, split) notes its result array on the page's global object, under a key
// pages cannot name, so the next page starts without one. Before the first match the texts are
// empty and index and lastIndex are -1.
#include <string>

#include "host/jscript/jscript_library.h"

namespace {

constexpr const char* kLastMatchKey = DUK_HIDDEN_SYMBOL("last match");

}  // namespace

// Called by the engine's matcher with the result array of a successful match on the stack top:
// gives it lastIndex (where the match ends) and notes it as the page's last match.
void tavrelle_note_regexp_match(void* context) {
  auto* ctx = static_cast<duk_context*>(context);
  duk_get_prop_string(ctx, -1, "index");
  duk_get_prop_index(ctx, -2, 0);
  const double end = duk_get_number(ctx, -2) + static_cast<double>(duk_get_length(ctx, -1));
  duk_pop_2(ctx);
  duk_push_string(ctx, "lastIndex");
  duk_push_number(ctx, end);
  duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WEC);
  duk_push_global_object(ctx);
  duk_dup(ctx, -2);
  duk_put_prop_string(ctx, -2, kLastMatchKey);
  duk_pop(ctx);
}

namespace tavrelle::jscript {

namespace {

enum class Part { Group, Input, Index, LastIndex, LastMatch, LastParen, LeftContext, RightContext };

struct Static {
  const char* name;
  Part part;
  int group;  // for Part::Group
};
constexpr Static kStatics[] = {
    {"$1", Part::Group, 1},          {"$2", Part::Group, 2},          {"$3", Part::Group, 3},
    {"$4", Part::Group, 4},          {"$5", Part::Group, 5},          {"$6", Part::Group, 6},
    {"$7", Part::Group, 7},          {"$8", Part::Group, 8},          {"$9", Part::Group, 9},
    {"input", Part::Input, 0},       {"$_", Part::Input, 0},          {"index", Part::Index, 0},
    {"lastIndex", Part::LastIndex, 0}, {"lastMatch", Part::LastMatch, 0}, {"$&", Part::LastMatch, 0},
    {"lastParen", Part::LastParen, 0}, {"$+", Part::LastParen, 0},    {"leftContext", Part::LeftContext, 0},
    {"$`", Part::LeftContext, 0},    {"rightContext", Part::RightContext, 0}, {"$'", Part::RightContext, 0},
};

// Pushes element `i` of the match at `match` as text ("" for a group that took part in nothing).
void push_group(duk_context* ctx, duk_idx_t match, duk_uarridx_t i) {
  duk_get_prop_index(ctx, match, i);
  if (duk_is_undefined(ctx, -1)) {
    duk_pop(ctx);
    duk_push_string(ctx, "");
  }
}

duk_ret_t static_get(duk_context* ctx) {
  const Static& s = kStatics[duk_get_current_magic(ctx)];
  duk_push_global_object(ctx);
  duk_get_prop_string(ctx, -1, kLastMatchKey);
  const duk_idx_t match = duk_get_top_index(ctx);
  if (!duk_is_object(ctx, match)) {
    if (s.part == Part::Index || s.part == Part::LastIndex) duk_push_int(ctx, -1);
    else duk_push_string(ctx, "");
    return 1;
  }
  switch (s.part) {
    case Part::Group:
      if (static_cast<duk_size_t>(s.group) < duk_get_length(ctx, match)) push_group(ctx, match, s.group);
      else duk_push_string(ctx, "");
      break;
    case Part::Input: duk_get_prop_string(ctx, match, "input"); break;
    case Part::Index: duk_get_prop_string(ctx, match, "index"); break;
    case Part::LastIndex: duk_get_prop_string(ctx, match, "lastIndex"); break;
    case Part::LastMatch: push_group(ctx, match, 0); break;
    case Part::LastParen: {
      const duk_size_t count = duk_get_length(ctx, match);
      if (count > 1) push_group(ctx, match, static_cast<duk_uarridx_t>(count - 1));
      else duk_push_string(ctx, "");
      break;
    }
    case Part::LeftContext:
    case Part::RightContext: {
      duk_get_prop_string(ctx, match, "input");
      duk_get_prop_string(ctx, match, s.part == Part::LeftContext ? "index" : "lastIndex");
      const auto at = static_cast<duk_size_t>(duk_get_number(ctx, -1));
      duk_pop(ctx);
      const duk_size_t size = duk_get_length(ctx, -1);
      if (s.part == Part::LeftContext) duk_substring(ctx, -1, 0, at);
      else duk_substring(ctx, -1, at, size);
      break;
    }
  }
  return 1;
}

}  // namespace

void install_regexp_statics(duk_context* ctx) {
  duk_get_global_string(ctx, "RegExp");
  int index = 0;
  for (const Static& s : kStatics) {
    duk_push_string(ctx, s.name);
    duk_push_c_function(ctx, static_get, 0);
    duk_set_magic(ctx, -1, index++);
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_CLEAR_CONFIGURABLE | DUK_DEFPROP_FORCE);
  }
  duk_pop(ctx);
}

}  // namespace tavrelle::jscript
