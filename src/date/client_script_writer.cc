#include "date/client_script_writer.h"

#include "platform/automation/late_bound.h"

namespace tavrelle::date::client_scripts {

ScriptWriter::ScriptWriter(IDispatch* response) : response_(response), write_id_(dispid_of(response, u"Write")) {}

void ScriptWriter::write(std::span<const ScriptPiece> pieces) {
  for (const ScriptPiece& piece : pieces) write_piece(piece.text, piece.ends_line);
}

void ScriptWriter::write(const SupportFunctionScript& script, StringView suffix) {
  String first_line(script.before_suffix.begin(), script.before_suffix.end());
  first_line += suffix;
  first_line.append(script.after_suffix.begin(), script.after_suffix.end());
  first_line += u"\r\n";
  write_text(std::move(first_line));
  write(script.body);
}

void ScriptWriter::write_piece(std::string_view text, bool ends_line) {
  String piece(text.begin(), text.end());  // ASCII: each byte is its own UTF-16 unit
  if (ends_line) piece += u"\r\n";
  write_text(std::move(piece));
}

void ScriptWriter::write_text(String text) {
  Variant argument = Variant::string(std::move(text));
  invoke(response_.get(), write_id_, kMethod, std::span<Variant>(&argument, 1));
}

void GenJsStringReplace(ScriptWriter& out, StringView sSuffix) { out.write(kStringReplaceScript, sSuffix); }

void GenJsTestCeil(ScriptWriter& out, StringView sSuffix) { out.write(kTestCeilScript, sSuffix); }

}  // namespace tavrelle::date::client_scripts
