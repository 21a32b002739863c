#pragma once
// Writing the client-side date scripts into the page, piece by piece through the response's Write.
#include "date/client_script_listings.h"
#include "platform/automation/dispatch.h"

namespace tavrelle::date::client_scripts {

// The way of one generator call to the page. The id of Write is looked up once, when the writer is
// made: with no response bound that fails with the object-not-set error, before anything is written.
// A failing Write ends the call with its own error; what was written before it stays in the page.
class ScriptWriter {
 public:
  explicit ScriptWriter(IDispatch* response);

  void write(std::span<const ScriptPiece> pieces);
  // A support function, its name completed by `suffix`.
  void write(const SupportFunctionScript& script, StringView suffix);

 private:
  void write_piece(std::string_view text, bool ends_line);
  void write_text(String text);

  ComPtr<IDispatch> response_;  // held for the call, even if the page unbinds the object meanwhile
  DispId write_id_;
};

// The support-function generators: jsStringReplace and jsTestCeil, each copy named after the function
// that calls it (sSuffix), so that scripts written side by side in one page never share a name.
void GenJsStringReplace(ScriptWriter& out, StringView sSuffix);
void GenJsTestCeil(ScriptWriter& out, StringView sSuffix);

}  // namespace tavrelle::date::client_scripts
