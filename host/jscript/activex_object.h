#pragma once
// `new ActiveXObject(progId)` on JScript pages: the object Server.CreateObject makes for the ProgID (the
// host's own classes, a registered class, a class of the component library), bound to the page the
// same way. Called without `new` it does the same.
//
// A ProgID no source knows is 0x800A01AD "Automation server can't create object", as JScript pages
// see it; any other failure of the class or its factory reaches the script with its own number, source
// and description.
#include "duktape.h"

namespace tavrelle::jscript {

// Once per heap: the global constructor.
void install_activex_object(duk_context* ctx);

}  // namespace tavrelle::jscript
