#pragma once
// What a script threw, read without running script (a page's getter, toString or Proxy could
// otherwise hold the worker after the page has ended): the fields the page's error report and an
// automation caller of a script procedure are made from.
#include <string>

#include "duktape.h"
#include "platform/text/unicode.h"

namespace tavrelle::jscript {

struct CaughtError {
  bool is_object = false;
  bool script_error = false;  // an error of the engine, with the number and text JScript gives it
  std::string name;
  bool has_number = false;
  double number = 0;
  bool has_source = false;
  String source;
  bool has_description = false;
  String description;
  String message;  // "[object Object]" for an object without one; the text of any other value
  int line = 0;
};

// Reads the value at the top of the stack into the CaughtError `udata`. Runs as a safe call.
duk_ret_t read_error(duk_context* ctx, void* udata);

}  // namespace tavrelle::jscript
