#pragma once
// How text files are read and written by the file-system object's text streams.
//
// Reading: a byte-order mark decides (UTF-8 EF BB BF, UTF-16LE FF FE, UTF-16BE FE FF) and is not part
// of the text. Without one, the Unicode format reads UTF-16LE; the ASCII and default formats read
// UTF-8 when the bytes are valid UTF-8 and windows-1252 otherwise, so that files written on the old
// platform in its code page and files written here read alike.
//
// Writing: the ASCII and default formats write UTF-8 without a mark; the Unicode format writes
// UTF-16LE, a new (or emptied) file starting with FF FE. Text appended to a file that already holds
// some goes in that file's own encoding, as reading found it (windows-1252 characters it lacks as
// '?').
//
// Example: decode_text_file("caf\xE9", false).text == u"caf\u00E9" (windows-1252);
//          decode_text_file("\xEF\xBB\xBFcaf\xC3\xA9", false).text == u"caf\u00E9" (UTF-8);
//          text_file_bytes(u"\u00E9", TextEncoding::Utf16LE) == "\xE9\x00".
#include <string>
#include <string_view>

#include "platform/automation/variant.h"

namespace tavrelle::host::internal {

enum class TextEncoding { Utf8, Windows1252, Utf16LE, Utf16BE };

struct DecodedText {
  String text;
  TextEncoding encoding = TextEncoding::Utf8;
};

// `unicode`: the stream was opened in the Unicode format.
DecodedText decode_text_file(std::string_view bytes, bool unicode);

// The encoding reading would find in a file that starts with `start` (the whole file, or its first
// bytes when `partial`: a sequence cut at the end does not count against UTF-8).
TextEncoding encoding_of(std::string_view start, bool partial, bool unicode);

// The bytes of `text` in `encoding`, without a byte-order mark.
std::string text_file_bytes(StringView text, TextEncoding encoding);

// The byte-order mark a new file in `encoding` starts with (only UTF-16 files have one).
std::string_view byte_order_mark(TextEncoding encoding);

}  // namespace tavrelle::host::internal
