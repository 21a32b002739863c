#pragma once
// A page in two languages: its <SCRIPT RUNAT="Server"> blocks in the other language make a program
// of their own (CompiledPage::other_program), which runs first, in that language; the page's own
// program runs once its page-level code has, while its names are still alive, so that each calls
// the procedures of the other. Both write to the same response with the same page objects.
#include <memory>
#include <optional>

#include "host/pages/page_compiler.h"
#include "host/pages/script_language.h"

namespace tavrelle::pages {

// Runs the page, and before it its other program when it has one; what ended the page, or empty.
// A page in one language is handed to its language as it is.
std::optional<ScriptFailure> run_page_programs(const std::shared_ptr<const CompiledPage>& page, const PageScope& scope,
                                               const PageLimits& limits);

}  // namespace tavrelle::pages
