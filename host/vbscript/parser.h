#pragma once
// The parser: tokens to the syntax tree, one statement at a time, expressions by precedence.
// Declarations are collected as they come: page-level Dim/Const names, procedures, classes.
#include <functional>
#include <vector>

#include "host/vbscript/lexer.h"
#include "host/vbscript/syntax_tree.h"

namespace tavrelle::vbscript {

// What a parse found besides the tree: the page-level names declared with Dim, Public, Private or
// Const, in order, with their lines (a name declared twice is an error the compiler reports).
struct Declared {
  String name;
  int line;
};

struct ParsedProgram {
  Program program;
  std::vector<Declared> globals;
};

// Tells whether page text `index` is blank (spaces and line breaks only).
using BlankPageText = std::function<bool(std::int32_t index)>;

// Parses a whole program. Throws SyntaxError at the first fault. Option Explicit may follow page
// text that `blank_text` calls blank (the line break after a page's directive), as a page's first
// statement.
ParsedProgram parse_program(std::vector<Token> tokens, const BlankPageText& blank_text = {});

// Parses one expression and nothing more (Eval). Throws SyntaxError.
ExprPtr parse_expression(std::vector<Token> tokens);

}  // namespace tavrelle::vbscript
