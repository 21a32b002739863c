// The text stream of the file-system object: a text file opened for reading, writing or appending.
// Members and dispatch ids:
//   Line (1)  Column (2)  AtEndOfStream (3)  AtEndOfLine (4)  Read (5)  ReadLine (6)  ReadAll (7)
//   Write (8)  WriteLine (9)  WriteBlankLines (10)  Skip (11)  SkipLine (12)  Close (13)
//
// A stream for reading holds the file's text, decoded when it was opened (text_file_encoding.h); its
// size counts against the page's memory as a Scripting.Dictionary's items do, until the stream is
// closed or released. LF, CRLF and CR each end a line; ReadLine and SkipLine take the line end with
// the line. A stream for writing writes each call's text to the file at once; WriteLine and
// WriteBlankLines end lines with CRLF. Line and Column (both from 1) follow what was read or written.
//
// Errors: reading at the end of the stream 62 "Input past end of file" (Skip past the end too);
// reading a stream opened for writing, or writing one opened for reading, 54 "Bad file mode" (also
// AtEndOfStream and AtEndOfLine of a stream for writing); any use of a closed stream but Close, Line
// and Column 52 "Bad file name or number"; a negative count 5.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/objects/internal/file_errors.h"
#include "host/objects/internal/file_operations.h"
#include "host/objects/internal/file_system_interfaces.h"
#include "host/objects/internal/file_system_objects.h"
#include "host/objects/internal/text_file_encoding.h"
#include "host/objects/page_memory.h"
#include "platform/automation/error.h"

namespace tavrelle::host::internal {
namespace {

bool is_line_end(char16_t c) { return c == u'\n' || c == u'\r'; }

class TextStream final : public HostObject<TextStream, ITextStream> {
 public:
  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  // A stream for reading `text`.
  explicit TextStream(String text) : reading_(true), content_(Variant::string(std::move(text))) {
    memory_.keep(content_);
  }
  // A stream for writing to `fd` (owned) in `encoding`.
  TextStream(int fd, TextEncoding encoding) : reading_(false), fd_(fd), encoding_(encoding) {}
  ~TextStream() override { close_file(); }

  HResult get_Line(std::int32_t* result) override {
    *result = line_;
    return S_OK;
  }
  HResult get_Column(std::int32_t* result) override {
    *result = column_;
    return S_OK;
  }
  HResult get_AtEndOfStream(Variant* result) override {
    return catch_at_boundary([&] {
      must_read();
      *result = Variant::boolean(at_ == text().size());
    });
  }
  HResult get_AtEndOfLine(Variant* result) override {
    return catch_at_boundary([&] {
      must_read();
      *result = Variant::boolean(at_ == text().size() || is_line_end(text()[at_]));
    });
  }
  HResult Read(std::int32_t count, String* result) override {
    return catch_at_boundary([&] {
      must_read();
      if (count < 0) raise_file_error(kBadArgument);
      must_have_more();
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), text().size() - at_);
      *result = String(text().substr(at_, n));
      advance(n);
    });
  }
  HResult ReadLine(String* result) override {
    return catch_at_boundary([&] {
      must_read();
      must_have_more();
      const std::size_t end = line_end_from(at_);
      *result = String(text().substr(at_, end - at_));
      advance(past_line_end(end) - at_);
    });
  }
  HResult ReadAll(String* result) override {
    return catch_at_boundary([&] {
      must_read();
      must_have_more();
      *result = String(text().substr(at_));
      advance(text().size() - at_);
    });
  }
  HResult Write(const String& text) override {
    return catch_at_boundary([&] { write(text); });
  }
  HResult WriteLine(const String& text) override {
    return catch_at_boundary([&] { write(text + u"\r\n"); });
  }
  HResult WriteBlankLines(std::int32_t count) override {
    return catch_at_boundary([&] {
      must_write();
      if (count < 0) raise_file_error(kBadArgument);
      String lines;
      for (std::int32_t i = 0; i < count; ++i) lines += u"\r\n";
      write(lines);
    });
  }
  HResult Skip(std::int32_t count) override {
    return catch_at_boundary([&] {
      must_read();
      if (count < 0) raise_file_error(kBadArgument);
      if (static_cast<std::size_t>(count) > text().size() - at_) raise_file_error(kInputPastEndOfFile);
      advance(static_cast<std::size_t>(count));
    });
  }
  HResult SkipLine() override {
    return catch_at_boundary([&] {
      must_read();
      must_have_more();
      advance(past_line_end(line_end_from(at_)) - at_);
    });
  }
  HResult Close() override {
    close_file();
    return S_OK;
  }

 private:
  StringView text() const { return content_.is_string() ? StringView(content_.as_string()) : StringView(); }

  void must_be_open() const {
    if (closed_) raise_file_error(kBadFileName);
  }
  void must_read() const {
    must_be_open();
    if (!reading_) raise_file_error(kBadFileMode);
  }
  void must_write() const {
    must_be_open();
    if (reading_) raise_file_error(kBadFileMode);
  }
  void must_have_more() const {
    if (at_ == text().size()) raise_file_error(kInputPastEndOfFile);
  }

  std::size_t line_end_from(std::size_t from) const {
    const StringView t = text();
    while (from < t.size() && !is_line_end(t[from])) ++from;
    return from;
  }
  // Past the line end at `end` (CRLF is one).
  std::size_t past_line_end(std::size_t end) const {
    const StringView t = text();
    if (end == t.size()) return end;
    return t[end] == u'\r' && end + 1 < t.size() && t[end + 1] == u'\n' ? end + 2 : end + 1;
  }

  // Counts lines and columns over `text` as it is read or written; `next` is what follows it.
  void count(StringView passed, char16_t next) {
    for (std::size_t i = 0; i < passed.size(); ++i) {
      const char16_t c = passed[i];
      const char16_t after = i + 1 < passed.size() ? passed[i + 1] : next;
      if (c == u'\n' || (c == u'\r' && after != u'\n')) {
        ++line_;
        column_ = 1;
      } else if (c != u'\r') {
        ++column_;
      }
    }
  }
  void advance(std::size_t n) {
    const StringView t = text();
    count(t.substr(at_, n), at_ + n < t.size() ? t[at_ + n] : u'\0');
    at_ += n;
  }

  void write(const String& text) {
    must_write();
    const std::string bytes = text_file_bytes(text, encoding_);
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) raise_system_error(errno, {}, kFileNotFound);
      done += static_cast<std::size_t>(n);
    }
    count(text, u'\0');
  }

  void close_file() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    closed_ = true;
    memory_.clear();
    content_ = Variant();
  }

  bool reading_;
  bool closed_ = false;
  Variant content_;  // the text to read, as a string, so that its memory counts as a value's
  std::size_t at_ = 0;
  int fd_ = -1;
  TextEncoding encoding_ = TextEncoding::Utf8;
  std::int32_t line_ = 1;
  std::int32_t column_ = 1;
  MemoryCharge memory_;
};

using K = MemberKind;
using T = VarType;

constexpr ParamDesc kCount[] = {{"Characters", T::I4}};
constexpr ParamDesc kLines[] = {{"Lines", T::I4}};
constexpr ParamDesc kText[] = {{"Text", T::String}};
constexpr ParamDesc kOptionalText[] = {{"Text", T::String, false, true, true, u""}};

constexpr FuncDesc kMembers[] = {
    {1, "Line", K::PropertyGet, {}, T::I4},
    {2, "Column", K::PropertyGet, {}, T::I4},
    {3, "AtEndOfStream", K::PropertyGet, {}, T::Bool},
    {4, "AtEndOfLine", K::PropertyGet, {}, T::Bool},
    {5, "Read", K::Method, kCount, T::String},
    {6, "ReadLine", K::Method, {}, T::String},
    {7, "ReadAll", K::Method, {}, T::String},
    {8, "Write", K::Method, kText, T::Empty},
    {9, "WriteLine", K::Method, kOptionalText, T::Empty},
    {10, "WriteBlankLines", K::Method, kLines, T::Empty},
    {11, "Skip", K::Method, kCount, T::Empty},
    {12, "SkipLine", K::Method, {}, T::Empty},
    {13, "Close", K::Method, {}, T::Empty},
};

constexpr InterfaceDesc kInterface{"TextStream", IID_ITextStream, kHostInterfaceFlags, kMembers};

const InterfaceDesc& TextStream::interface_desc() { return kInterface; }
std::span<const Thunk> TextStream::thunks() {
  static constexpr Thunk kThunks[] = {
      thunk_of<&ITextStream::get_Line>,      thunk_of<&ITextStream::get_Column>,
      thunk_of<&ITextStream::get_AtEndOfStream>, thunk_of<&ITextStream::get_AtEndOfLine>,
      thunk_of<&ITextStream::Read>,          thunk_of<&ITextStream::ReadLine>,
      thunk_of<&ITextStream::ReadAll>,       thunk_of<&ITextStream::Write>,
      thunk_of<&ITextStream::WriteLine>,     thunk_of<&ITextStream::WriteBlankLines>,
      thunk_of<&ITextStream::Skip>,          thunk_of<&ITextStream::SkipLine>,
      thunk_of<&ITextStream::Close>,
  };
  static_assert(std::size(kThunks) == std::size(kMembers));
  return kThunks;
}

// Opens `path` with `flags`, raising the file errors.
int open_file(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) raise_system_error(errno, path, kFileNotFound);
  return fd;
}

std::string read_bytes(int fd, std::size_t most = static_cast<std::size_t>(-1)) {
  std::string bytes;
  char buffer[65536];
  while (bytes.size() < most) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, most - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      raise_system_error(err, {}, kFileNotFound);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// A stream writing to `fd`, which is empty when `fresh`: a fresh Unicode file starts with its mark.
ComPtr<IDispatch> writer(int fd, TextEncoding encoding, bool fresh) {
  auto stream = ComPtr<IDispatch>::adopt(new TextStream(fd, encoding));
  if (fresh) {
    const std::string_view mark = byte_order_mark(encoding);
    if (!mark.empty() && ::write(fd, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size()))
      raise_system_error(errno, {}, kFileNotFound);
  }
  return stream;
}

}  // namespace

ComPtr<IDispatch> open_text_stream(const std::string& path, std::int32_t mode, bool create, std::int32_t format) {
  if (mode != kForReading && mode != kForWriting && mode != kForAppending) raise_file_error(kBadArgument);
  if (format != kFormatDefault && format != kFormatUnicode && format != kFormatAscii) raise_file_error(kBadArgument);
  const bool unicode = format == kFormatUnicode;
  const std::optional<struct stat> st = status_of(path);
  if (st && S_ISDIR(st->st_mode)) raise_file_error(kPermissionDenied);
  if (!st && !create) raise_system_error(ENOENT, path, kFileNotFound);
  const int created = st ? 0 : O_CREAT;
  switch (mode) {
    case kForReading: {
      const int fd = open_file(path, O_RDONLY | created);
      std::string bytes = read_bytes(fd);
      ::close(fd);
      return ComPtr<IDispatch>::adopt(new TextStream(decode_text_file(bytes, unicode).text));
    }
    case kForWriting: {
      const int fd = open_file(path, O_WRONLY | O_TRUNC | created);
      return writer(fd, unicode ? TextEncoding::Utf16LE : TextEncoding::Utf8, true);
    }
    default: {
      // Appended text follows the encoding the file's start shows.
      const int fd = open_file(path, O_RDWR | O_APPEND | created);
      constexpr std::size_t kSample = 1 << 16;
      const std::string start = read_bytes(fd, kSample);
      const TextEncoding encoding = encoding_of(start, start.size() == kSample, unicode);
      return writer(fd, encoding, start.empty());
    }
  }
}

ComPtr<IDispatch> create_text_file(const std::string& path, bool overwrite, bool unicode) {
  if (const std::optional<struct stat> st = status_of(path)) {
    if (S_ISDIR(st->st_mode)) raise_file_error(kPermissionDenied);
    if (!overwrite) raise_file_error(kFileAlreadyExists);
  }
  const int fd = open_file(path, O_WRONLY | O_CREAT | O_TRUNC | (overwrite ? 0 : O_EXCL));
  return writer(fd, unicode ? TextEncoding::Utf16LE : TextEncoding::Utf8, true);
}

}  // namespace tavrelle::host::internal
