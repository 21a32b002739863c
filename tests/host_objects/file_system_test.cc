// "Scripting.FileSystemObject", its text streams, files, folders and their collections, as pages reach
// them: created through Server.CreateObject and called late-bound, on files in a fresh temporary
// folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "host/objects/in_memory_page.h"
#include "host/objects/page_memory.h"
#include "platform/automation/enumeration.h"
#include "platform/services/automation_date.h"
#include "test_support.h"

namespace tavrelle::host {
namespace {

namespace fs = std::filesystem;
using testing::error_of;

constexpr HResult kBadArgument = hresult(0x800A0005);
constexpr HResult kBadFileName = hresult(0x800A0034);
constexpr HResult kFileNotFound = hresult(0x800A0035);
constexpr HResult kBadFileMode = hresult(0x800A0036);
constexpr HResult kFileAlreadyExists = hresult(0x800A003A);
constexpr HResult kInputPastEnd = hresult(0x800A003E);
constexpr HResult kPermissionDenied = hresult(0x800A0046);
constexpr HResult kPathNotFound = hresult(0x800A004C);

class FileSystemTest : public ::testing::Test {
 public:
  FileSystemTest() {
    char pattern[] = "/tmp/tavrelle-fso-XXXXXX";
    dir_ = fs::path(mkdtemp(pattern));
  }
  ~FileSystemTest() override {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  // The path of `name` under the test folder, as a page passes it.
  Variant path(const std::string& name) const { return Variant::string(utf16((dir_ / name).lexically_normal().string())); }
  std::string native(const std::string& name) const { return (dir_ / name).lexically_normal().string(); }

  void write_bytes(const std::string& name, std::string_view bytes) const {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string bytes_of(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  bool exists(const std::string& name) const { return fs::exists(dir_ / name); }

  Variant call(StringView member, std::initializer_list<Variant> args) { return call_method(fso_.get(), member, args); }
  ComPtr<IDispatch> object(StringView member, std::initializer_list<Variant> args) { return object_of(call(member, args)); }
  ComPtr<IDispatch> open(const std::string& name, std::int32_t mode = 1, bool create = false, std::int32_t format = 0) {
    return object(u"OpenTextFile", {path(name), Variant::i4(mode), Variant::boolean(create), Variant::i4(format)});
  }

  fs::path dir_;
  InMemoryPage page_;
  ComPtr<IDispatch> fso_ = page_.create_object(u"Scripting.FileSystemObject");
};

TEST_F(FileSystemTest, NameFunctionsReadOnlyTheText) {
  struct Case {
    const char16_t* member;
    const char16_t* path;
    const char16_t* want;
  } cases[] = {
      {u"GetFileName", u"/srv/site/b.txt", u"b.txt"},
      {u"GetFileName", u"/srv/site/", u"site"},
      {u"GetFileName", u"d:\\site\\data\\x.mdb", u"x.mdb"},
      {u"GetFileName", u"/", u""},
      {u"GetFileName", u"", u""},
      {u"GetBaseName", u"/srv/a.tar.gz", u"a.tar"},
      {u"GetBaseName", u"/srv/README", u"README"},
      {u"GetBaseName", u"/srv/folder/", u"folder"},
      {u"GetExtensionName", u"/srv/a.tar.gz", u"gz"},
      {u"GetExtensionName", u"/srv.d/README", u""},
      {u"GetExtensionName", u"a.", u""},
      {u"GetParentFolderName", u"/srv/site/b.txt", u"/srv/site"},
      {u"GetParentFolderName", u"/srv/site/", u"/srv"},
      {u"GetParentFolderName", u"/srv", u"/"},
      {u"GetParentFolderName", u"/", u""},
      {u"GetParentFolderName", u"b.txt", u""},
      {u"GetParentFolderName", u"d:\\site\\x.mdb", u"d:\\site"},
      {u"GetParentFolderName", u"d:\\x.mdb", u"d:\\"},
      {u"GetDriveName", u"d:\\site\\x.mdb", u"d:"},
      {u"GetDriveName", u"/srv/site", u""},
      {u"GetAbsolutePathName", u"/srv/./site/../data\\x.txt", u"/srv/data/x.txt"},
      {u"GetAbsolutePathName", u"/srv/site/", u"/srv/site"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(String(c.member) + u"(" + c.path + u")"));
    EXPECT_EQ(call(c.member, {Variant::string(c.path)}).as_string(), c.want);
  }
  const String cwd = utf16(fs::current_path().string());
  EXPECT_EQ(call(u"GetAbsolutePathName", {u"x.txt"_v}).as_string(), cwd + u"/x.txt");
  EXPECT_EQ(call(u"GetAbsolutePathName", {u""_v}).as_string(), cwd);

  struct Join {
    const char16_t* path;
    const char16_t* name;
    const char16_t* want;
  } joins[] = {
      {u"/srv/a", u"b.txt", u"/srv/a/b.txt"}, {u"/srv/a/", u"/b", u"/srv/a/b"}, {u"d:\\site", u"x", u"d:\\site\\x"},
      {u"", u"x", u"x"},                      {u"/", u"x", u"/x"},
  };
  for (const Join& j : joins) EXPECT_EQ(call(u"BuildPath", {Variant::string(j.path), Variant::string(j.name)}).as_string(), j.want);

  const String temp = call(u"GetTempName", {}).as_string();
  ASSERT_EQ(temp.size(), 12u);
  EXPECT_EQ(temp.substr(0, 3), u"rad");
  EXPECT_EQ(temp.substr(8), u".tmp");
}

TEST_F(FileSystemTest, ExistsTellsFilesFromFoldersAndTheRootIsTheOnlyDrive) {
  write_bytes("sub/a.txt", "x");
  EXPECT_TRUE(call(u"FileExists", {path("sub/a.txt")}).as_bool());
  EXPECT_TRUE(call(u"FileExists", {Variant::string(utf16(native("sub")) + u"\\a.txt")}).as_bool()) << "backslashes separate";
  EXPECT_FALSE(call(u"FileExists", {path("sub")}).as_bool());
  EXPECT_FALSE(call(u"FileExists", {path("sub/none.txt")}).as_bool());
  EXPECT_FALSE(call(u"FileExists", {u""_v}).as_bool());
  EXPECT_FALSE(call(u"FileExists", {Variant::string(path("sub/a.txt").as_string() + String(1, u'\0') + u".gif")}).as_bool())
      << "a NUL does not cut the name short";
  EXPECT_TRUE(call(u"FolderExists", {path("sub")}).as_bool());
  EXPECT_FALSE(call(u"FolderExists", {path("sub/a.txt")}).as_bool());
  EXPECT_TRUE(call(u"DriveExists", {u"/"_v}).as_bool());
  EXPECT_FALSE(call(u"DriveExists", {u"C:"_v}).as_bool());
  EXPECT_FALSE(call(u"DriveExists", {u"/srv"_v}).as_bool());
}

TEST_F(FileSystemTest, ReadingFindsTheEncodingOfTheFile) {
  struct Case {
    const char* what;
    std::string bytes;
    std::int32_t format;
    const char16_t* want;
  } cases[] = {
      {"windows-1252 (not UTF-8)", "caf\xE9 \x80 \x93q\x94", 0, u"caf\u00E9 \u20AC \u201Cq\u201D"},
      {"UTF-8 without a mark", "caf\xC3\xA9 \xE2\x82\xAC", 0, u"caf\u00E9 \u20AC"},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" "caf\xC3\xA9", 0, u"caf\u00E9"},
      {"the default format reads as ASCII", "caf\xE9", -2, u"caf\u00E9"},
      {"UTF-16LE by its mark in the ASCII format", std::string("\xFF\xFEh\0\xE9\0", 6), 0, u"h\u00E9"},
      {"UTF-16BE by its mark", std::string("\xFE\xFF\0h\0\xE9", 6), -1, u"h\u00E9"},
      {"UTF-16LE without a mark in the Unicode format", std::string("h\0\xE9\0", 4), -1, u"h\u00E9"},
      {"plain ASCII", "abc", 0, u"abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes("in.txt", c.bytes);
    EXPECT_EQ(call_method(open("in.txt", 1, false, c.format).get(), u"ReadAll", {}).as_string(), c.want);
  }
}

TEST_F(FileSystemTest, WritingPutsTheBytesOfTheFormatAndAppendingKeepsTheFilesOwn) {
  struct Case {
    const char* what;
    std::string before;  // the file's bytes before; "-" for no file
    std::function<ComPtr<IDispatch>(FileSystemTest&)> open;
    std::string want;
  } cases[] = {
      {"CreateTextFile writes UTF-8", "-", [](FileSystemTest& t) { return t.object(u"CreateTextFile", {t.path("out.txt")}); },
       "h\xC3\xA9\r\n"},
      {"CreateTextFile in Unicode starts with the mark", "-",
       [](FileSystemTest& t) { return t.object(u"CreateTextFile", {t.path("out.txt"), Variant::boolean(true), Variant::boolean(true)}); },
       std::string("\xFF\xFEh\0\xE9\0\r\0\n\0", 10)},
      {"writing empties the file", "old text", [](FileSystemTest& t) { return t.open("out.txt", 2); }, "h\xC3\xA9\r\n"},
      {"writing in Unicode", "old", [](FileSystemTest& t) { return t.open("out.txt", 2, false, -1); },
       std::string("\xFF\xFEh\0\xE9\0\r\0\n\0", 10)},
      {"appending to UTF-8", "a\xC3\xA9|", [](FileSystemTest& t) { return t.open("out.txt", 8); }, "a\xC3\xA9|h\xC3\xA9\r\n"},
      {"appending to windows-1252 keeps it", "caf\xE9|", [](FileSystemTest& t) { return t.open("out.txt", 8); },
       "caf\xE9|h\xE9\r\n"},
      {"appending to UTF-16 keeps it", std::string("\xFF\xFEx\0", 4), [](FileSystemTest& t) { return t.open("out.txt", 8); },
       std::string("\xFF\xFEx\0h\0\xE9\0\r\0\n\0", 12)},
      {"appending in Unicode to a new file starts with the mark", "-",
       [](FileSystemTest& t) { return t.open("out.txt", 8, true, -1); }, std::string("\xFF\xFEh\0\xE9\0\r\0\n\0", 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "out.txt");
    if (c.before != "-") write_bytes("out.txt", c.before);
    ComPtr<IDispatch> stream = c.open(*this);
    call_method(stream.get(), u"WriteLine", {u"h\u00E9"_v});
    EXPECT_EQ(bytes_of("out.txt"), c.want) << "written at once";
    call_method(stream.get(), u"Close", {});
    EXPECT_EQ(bytes_of("out.txt"), c.want);
  }
}

TEST_F(FileSystemTest, ReadingFollowsLinesAndColumnsOverEveryLineEnd) {
  write_bytes("in.txt", "ab\r\ncd\ne\rf");
  ComPtr<IDispatch> s = open("in.txt");
  auto at = [&] { return std::to_string(get_property(s.get(), u"Line").as_i4()) + ":" + std::to_string(get_property(s.get(), u"Column").as_i4()); };
  auto end_of_line = [&] { return get_property(s.get(), u"AtEndOfLine").as_bool(); };
  EXPECT_EQ(at(), "1:1");
  EXPECT_EQ(call_method(s.get(), u"Read", {Variant::i4(1)}).as_string(), u"a");
  EXPECT_EQ(at(), "1:2");
  EXPECT_FALSE(end_of_line());
  EXPECT_EQ(call_method(s.get(), u"Read", {Variant::i4(1)}).as_string(), u"b");
  EXPECT_TRUE(end_of_line());
  EXPECT_EQ(call_method(s.get(), u"ReadLine", {}).as_string(), u"") << "the rest of the line, then CRLF as one end";
  EXPECT_EQ(at(), "2:1");
  EXPECT_EQ(call_method(s.get(), u"ReadLine", {}).as_string(), u"cd");
  EXPECT_EQ(at(), "3:1");
  call_method(s.get(), u"Skip", {Variant::i4(1)});
  EXPECT_EQ(at(), "3:2");
  EXPECT_TRUE(end_of_line()) << "CR alone ends a line";
  call_method(s.get(), u"SkipLine", {});
  EXPECT_EQ(at(), "4:1");
  EXPECT_FALSE(get_property(s.get(), u"AtEndOfStream").as_bool());
  EXPECT_EQ(call_method(s.get(), u"Read", {Variant::i4(10)}).as_string(), u"f") << "fewer at the end";
  EXPECT_TRUE(get_property(s.get(), u"AtEndOfStream").as_bool());
  EXPECT_TRUE(end_of_line());
  EXPECT_EQ(at(), "4:2");
}

TEST_F(FileSystemTest, WritingCountsLinesAndEndsThemWithCrLf) {
  ComPtr<IDispatch> s = object(u"CreateTextFile", {path("out.txt")});
  call_method(s.get(), u"Write", {u"ab"_v});
  EXPECT_EQ(get_property(s.get(), u"Column").as_i4(), 3);
  call_method(s.get(), u"WriteLine", {});
  call_method(s.get(), u"WriteBlankLines", {Variant::i4(2)});
  call_method(s.get(), u"Write", {Variant::i4(42)});
  EXPECT_EQ(get_property(s.get(), u"Line").as_i4(), 4);
  EXPECT_EQ(get_property(s.get(), u"Column").as_i4(), 3);
  call_method(s.get(), u"Close", {});
  call_method(s.get(), u"Close", {});  // a second Close does nothing
  EXPECT_EQ(bytes_of("out.txt"), "ab\r\n\r\n\r\n42");
}

TEST_F(FileSystemTest, StreamsRefuseWhatTheirModeOrPositionForbids) {
  write_bytes("one.txt", "x");
  write_bytes("empty.txt", "");
  struct Case {
    const char* what;
    std::function<void(FileSystemTest&)> run;
    HResult want;
  } cases[] = {
      {"ReadAll of an empty file", [](FileSystemTest& t) { call_method(t.open("empty.txt").get(), u"ReadAll", {}); }, kInputPastEnd},
      {"ReadLine past the end",
       [](FileSystemTest& t) {
         ComPtr<IDispatch> s = t.open("one.txt");
         call_method(s.get(), u"ReadLine", {});
         call_method(s.get(), u"ReadLine", {});
       },
       kInputPastEnd},
      {"Read at the end", [](FileSystemTest& t) { call_method(t.open("empty.txt").get(), u"Read", {Variant::i4(1)}); }, kInputPastEnd},
      {"Skip past the end", [](FileSystemTest& t) { call_method(t.open("one.txt").get(), u"Skip", {Variant::i4(2)}); }, kInputPastEnd},
      {"SkipLine at the end", [](FileSystemTest& t) { call_method(t.open("empty.txt").get(), u"SkipLine", {}); }, kInputPastEnd},
      {"a negative count", [](FileSystemTest& t) { call_method(t.open("one.txt").get(), u"Read", {Variant::i4(-1)}); }, kBadArgument},
      {"writing a stream for reading", [](FileSystemTest& t) { call_method(t.open("one.txt").get(), u"Write", {u"y"_v}); }, kBadFileMode},
      {"reading a stream for writing", [](FileSystemTest& t) { call_method(t.open("one.txt", 8).get(), u"ReadLine", {}); }, kBadFileMode},
      {"AtEndOfStream of a stream for writing", [](FileSystemTest& t) { get_property(t.open("one.txt", 2).get(), u"AtEndOfStream"); }, kBadFileMode},
      {"a closed stream",
       [](FileSystemTest& t) {
         ComPtr<IDispatch> s = t.open("one.txt");
         call_method(s.get(), u"Close", {});
         call_method(s.get(), u"ReadAll", {});
       },
       kBadFileName},
      {"a mode of its own", [](FileSystemTest& t) { t.open("one.txt", 3); }, kBadArgument},
      {"a format of its own", [](FileSystemTest& t) { t.open("one.txt", 1, false, 1); }, kBadArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AutomationError e = error_of([&] { c.run(*this); });
    EXPECT_EQ(e.number(), c.want);
    EXPECT_EQ(e.source(), u"") << "each language reports it as its own run-time error";
  }
  EXPECT_EQ(error_of([&] { call_method(open("empty.txt").get(), u"ReadAll", {}); }).description(), u"Input past end of file");
  EXPECT_EQ(bytes_of("one.txt"), "") << "opened for writing, emptied";
}

TEST_F(FileSystemTest, OpeningCreatingAndGettingRaiseTheFileErrors) {
  write_bytes("a.txt", "x");
  fs::create_directory(dir_ / "folder");
  struct Case {
    const char* what;
    std::function<void(FileSystemTest&)> run;
    HResult want;
    const char16_t* text;
  } cases[] = {
      {"reading a missing file", [](FileSystemTest& t) { t.open("none.txt"); }, kFileNotFound, u"File not found"},
      {"appending to a missing file without create", [](FileSystemTest& t) { t.open("none.txt", 8); }, kFileNotFound, u"File not found"},
      {"a file in a missing folder", [](FileSystemTest& t) { t.open("nowhere/none.txt", 2, true); }, kPathNotFound, u"Path not found"},
      {"a folder opened as a file", [](FileSystemTest& t) { t.open("folder"); }, kPermissionDenied, u"Permission denied"},
      {"creating over a file without overwrite",
       [](FileSystemTest& t) { t.object(u"CreateTextFile", {t.path("a.txt"), Variant::boolean(false)}); }, kFileAlreadyExists,
       u"File already exists"},
      {"creating in a missing folder", [](FileSystemTest& t) { t.object(u"CreateTextFile", {t.path("nowhere/b.txt")}); }, kPathNotFound,
       u"Path not found"},
      {"GetFile of a missing file", [](FileSystemTest& t) { t.object(u"GetFile", {t.path("none.txt")}); }, kFileNotFound, u"File not found"},
      {"GetFile of a folder", [](FileSystemTest& t) { t.object(u"GetFile", {t.path("folder")}); }, kFileNotFound, u"File not found"},
      {"GetFile of the empty path", [](FileSystemTest& t) { t.object(u"GetFile", {u""_v}); }, kBadArgument,
       u"Invalid procedure call or argument"},
      {"a path with a NUL",
       [](FileSystemTest& t) { t.object(u"GetFile", {Variant::string(t.path("a.txt").as_string() + String(1, u'\0') + u".gif")}); },
       kBadFileName, u"Bad file name or number"},
      {"GetFolder of a missing folder", [](FileSystemTest& t) { t.object(u"GetFolder", {t.path("none")}); }, kPathNotFound, u"Path not found"},
      {"CreateFolder over a folder", [](FileSystemTest& t) { t.object(u"CreateFolder", {t.path("folder")}); }, kFileAlreadyExists,
       u"File already exists"},
      {"CreateFolder in a missing folder", [](FileSystemTest& t) { t.object(u"CreateFolder", {t.path("nowhere/new")}); }, kPathNotFound,
       u"Path not found"},
      {"GetSpecialFolder of no such folder", [](FileSystemTest& t) { t.object(u"GetSpecialFolder", {Variant::i4(3)}); }, kBadArgument,
       u"Invalid procedure call or argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AutomationError e = error_of([&] { c.run(*this); });
    EXPECT_EQ(e.number(), c.want);
    EXPECT_EQ(e.description(), c.text);
  }
  EXPECT_FALSE(exists("none.txt")) << "nothing made by a failed open";
  ComPtr<IDispatch> made = open("made.txt", 1, true);
  EXPECT_TRUE(get_property(made.get(), u"AtEndOfStream").as_bool()) << "a file made for reading is empty";
  EXPECT_TRUE(exists("made.txt"));
  EXPECT_EQ(get_property(object(u"CreateFolder", {path("folder/new")}).get(), u"Path").as_string(), utf16(native("folder/new")));
}

TEST_F(FileSystemTest, CopyMoveAndDeleteTakeWildcardsAndRefuseWhatTheyMustNotReplace) {
  struct Case {
    const char* what;
    std::function<void(FileSystemTest&)> run;
    HResult want;                          // S_OK: no error
    std::vector<std::string> there = {};   // after the call
    std::vector<std::string> gone = {};
  } cases[] = {
      {"CopyFile to a new name", [](FileSystemTest& t) { t.call(u"CopyFile", {t.path("a.txt"), t.path("c.txt")}); }, S_OK, {"a.txt", "c.txt"}},
      {"CopyFile into a folder", [](FileSystemTest& t) { t.call(u"CopyFile", {t.path("a.txt"), Variant::string(utf16(t.native("sub")) + u"\\")}); },
       S_OK, {"sub/a.txt"}},
      {"CopyFile over a file, by default", [](FileSystemTest& t) { t.call(u"CopyFile", {t.path("a.txt"), t.path("b.TXT")}); }, S_OK},
      {"CopyFile over a file, refused",
       [](FileSystemTest& t) { t.call(u"CopyFile", {t.path("a.txt"), t.path("b.TXT"), Variant::boolean(false)}); }, kFileAlreadyExists},
      {"CopyFile of a missing file", [](FileSystemTest& t) { t.call(u"CopyFile", {t.path("none.txt"), t.path("c.txt")}); }, kFileNotFound,
       {}, {"c.txt"}},
      {"CopyFile into a missing folder", [](FileSystemTest& t) { t.call(u"CopyFile", {t.path("a.txt"), t.path("nowhere/")}); }, kPathNotFound},
      {"CopyFile with wildcards, case-blind", [](FileSystemTest& t) { t.call(u"CopyFile", {t.path("*.txt"), t.path("sub")}); }, S_OK,
       {"sub/a.txt", "sub/b.TXT"}},
      {"CopyFile with wildcards matching nothing", [](FileSystemTest& t) { t.call(u"CopyFile", {t.path("*.doc"), t.path("sub")}); },
       kFileNotFound},
      {"MoveFile", [](FileSystemTest& t) { t.call(u"MoveFile", {t.path("a.txt"), t.path("sub/moved.txt")}); }, S_OK, {"sub/moved.txt"},
       {"a.txt"}},
      {"MoveFile over a file", [](FileSystemTest& t) { t.call(u"MoveFile", {t.path("a.txt"), t.path("b.TXT")}); }, kFileAlreadyExists,
       {"a.txt"}},
      {"MoveFile with a wildcard", [](FileSystemTest& t) { t.call(u"MoveFile", {t.path("?.txt"), t.path("sub/")}); }, S_OK, {"sub/a.txt"},
       {"a.txt"}},
      {"MoveFolder", [](FileSystemTest& t) { t.call(u"MoveFolder", {t.path("sub"), t.path("other")}); }, S_OK, {"other/n.log"}, {"sub"}},
      {"MoveFolder into itself", [](FileSystemTest& t) { t.call(u"MoveFolder", {t.path("sub"), t.path("sub/inner")}); }, kPermissionDenied,
       {"sub/n.log"}},
      {"CopyFolder", [](FileSystemTest& t) { t.call(u"CopyFolder", {t.path("sub"), t.path("copy")}); }, S_OK, {"copy/n.log", "sub/n.log"}},
      {"CopyFolder of a missing folder", [](FileSystemTest& t) { t.call(u"CopyFolder", {t.path("none"), t.path("copy")}); }, kPathNotFound},
      {"DeleteFile", [](FileSystemTest& t) { t.call(u"DeleteFile", {t.path("a.txt")}); }, S_OK, {"b.TXT"}, {"a.txt"}},
      {"DeleteFile with wildcards", [](FileSystemTest& t) { t.call(u"DeleteFile", {t.path("*.t?t")}); }, S_OK, {"sub/n.log"},
       {"a.txt", "b.TXT"}},
      {"DeleteFile of a missing file", [](FileSystemTest& t) { t.call(u"DeleteFile", {t.path("none.txt")}); }, kFileNotFound},
      {"DeleteFile of a folder", [](FileSystemTest& t) { t.call(u"DeleteFile", {t.path("sub")}); }, kFileNotFound, {"sub"}},
      {"DeleteFile in a missing folder", [](FileSystemTest& t) { t.call(u"DeleteFile", {t.path("nowhere/a.txt")}); }, kPathNotFound},
      {"DeleteFile of a read-only file",
       [](FileSystemTest& t) {
         fs::permissions(t.native("a.txt"), fs::perms::owner_write, fs::perm_options::remove);
         t.call(u"DeleteFile", {t.path("a.txt")});
       },
       kPermissionDenied, {"a.txt"}},
      {"DeleteFile of a read-only file, forced",
       [](FileSystemTest& t) {
         fs::permissions(t.native("a.txt"), fs::perms::owner_write, fs::perm_options::remove);
         t.call(u"DeleteFile", {t.path("a.txt"), Variant::boolean(true)});
       },
       S_OK, {}, {"a.txt"}},
      {"DeleteFolder with what it holds", [](FileSystemTest& t) { t.call(u"DeleteFolder", {t.path("sub")}); }, S_OK, {"a.txt"}, {"sub"}},
      {"DeleteFolder of a missing folder", [](FileSystemTest& t) { t.call(u"DeleteFolder", {t.path("none")}); }, kPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    write_bytes("a.txt", "a");
    write_bytes("b.TXT", "b");
    write_bytes("sub/n.log", "n");
    if (c.want == S_OK) {
      EXPECT_NO_THROW(c.run(*this));
    } else {
      EXPECT_EQ(error_of([&] { c.run(*this); }).number(), c.want);
    }
    for (const std::string& name : c.there) EXPECT_TRUE(exists(name)) << name;
    for (const std::string& name : c.gone) EXPECT_FALSE(exists(name)) << name;
    std::error_code ec;
    fs::permissions(dir_ / "a.txt", fs::perms::owner_write, fs::perm_options::add, ec);
  }
  write_bytes("a.txt", "new");
  write_bytes("b.TXT", "old");
  call(u"CopyFile", {path("a.txt"), path("b.TXT")});
  EXPECT_EQ(bytes_of("b.TXT"), "new");
}

TEST_F(FileSystemTest, FilesAndFoldersDescribeTheEntry) {
  write_bytes("site/data/notes.txt", "12345");
  write_bytes("site/data/.hidden", "");
  write_bytes("site/data/inner/more.asp", "123");
  const char* tz = getenv("TZ");
  const std::string saved_tz = tz ? tz : "";
  setenv("TZ", "UTC", 1);
  const timespec times[2] = {{1010239389, 0}, {1010239389, 0}};  // 5 January 2002 14:03:09 UTC
  utimensat(AT_FDCWD, native("site/data/notes.txt").c_str(), times, 0);

  ComPtr<IDispatch> f = object(u"GetFile", {path("site/data/notes.txt")});
  EXPECT_EQ(get_property(f.get(), u"Name").as_string(), u"notes.txt");
  EXPECT_EQ(get_property(f.get(), u"Path").as_string(), utf16(native("site/data/notes.txt")));
  EXPECT_EQ(invoke(f.get(), DISPID_VALUE, kPropertyGet, {}).as_string(), utf16(native("site/data/notes.txt"))) << "the default member";
  EXPECT_TRUE(testing::same_value(get_property(f.get(), u"Size"), Variant::i4(5)));
  EXPECT_EQ(get_property(f.get(), u"Type").as_string(), u"Text Document");
  EXPECT_EQ(get_property(object(u"GetFile", {path("site/data/inner/more.asp")}).get(), u"Type").as_string(), u"ASP File");
  EXPECT_EQ(get_property(f.get(), u"Attributes").as_i4(), 32);
  EXPECT_EQ(get_property(object(u"GetFile", {path("site/data/.hidden")}).get(), u"Attributes").as_i4(), 32 | 2);
  const Variant modified = get_property(f.get(), u"DateLastModified");
  EXPECT_EQ(modified.type(), VarType::Date);
  EXPECT_EQ(modified.as_date(), *date_from_parts({2002, 1, 5, 14, 3, 9}));
  EXPECT_EQ(get_property(f.get(), u"DateCreated").type(), VarType::Date);
  ComPtr<IDispatch> parent = object_of(get_property(f.get(), u"ParentFolder"));
  EXPECT_EQ(get_property(parent.get(), u"Path").as_string(), utf16(native("site/data")));
  EXPECT_EQ(get_property(parent.get(), u"Name").as_string(), u"data");
  EXPECT_EQ(get_property(parent.get(), u"Type").as_string(), u"File folder");
  EXPECT_EQ(get_property(parent.get(), u"Attributes").as_i4(), 16);
  EXPECT_EQ(get_property(parent.get(), u"Size").as_i4(), 8) << "the files of its subfolders too";
  EXPECT_FALSE(get_property(parent.get(), u"IsRootFolder").as_bool());
  // No short names here: ShortName and ShortPath are the name and the path.
  for (IDispatch* entry : {f.get(), parent.get()}) {
    EXPECT_EQ(get_property(entry, u"ShortName").as_string(), get_property(entry, u"Name").as_string());
    EXPECT_EQ(get_property(entry, u"ShortPath").as_string(), get_property(entry, u"Path").as_string());
  }
  fs::permissions(native("site/data/notes.txt"), fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_EQ(get_property(f.get(), u"Attributes").as_i4(), 32 | 1);

  ComPtr<IDispatch> root = object(u"GetFolder", {u"/"_v});
  EXPECT_TRUE(get_property(root.get(), u"IsRootFolder").as_bool());
  EXPECT_EQ(get_property(root.get(), u"Name").as_string(), u"");
  EXPECT_EQ(get_property(root.get(), u"ParentFolder").as_object(), nullptr);

  fs::remove(native("site/data/notes.txt"));
  EXPECT_EQ(error_of([&] { get_property(f.get(), u"Size"); }).number(), kFileNotFound) << "gone since";
  if (saved_tz.empty()) unsetenv("TZ");
  else setenv("TZ", saved_tz.c_str(), 1);
}

TEST_F(FileSystemTest, FolderCollectionsListByNameAndFindByName) {
  write_bytes("d/b.txt", "");
  write_bytes("d/A.txt", "");
  write_bytes("d/c.txt", "");
  fs::create_directories(dir_ / "d/zeta");
  fs::create_directories(dir_ / "d/Alpha");
  ComPtr<IDispatch> folder = object(u"GetFolder", {path("d")});
  ComPtr<IDispatch> files = object_of(get_property(folder.get(), u"Files"));
  ComPtr<IDispatch> folders = object_of(get_property(folder.get(), u"SubFolders"));
  auto names = [](IDispatch* list) {
    std::string out;
    ComPtr<IEnumVariant> e = enumerator_of(list);
    Variant item;
    while (next_item(*e, item)) out += utf8(get_property(item.as_object(), u"Name").as_string()) + ",";
    return out;
  };
  EXPECT_EQ(names(files.get()), "A.txt,b.txt,c.txt,") << "case-blind name order";
  EXPECT_EQ(names(folders.get()), "Alpha,zeta,");
  EXPECT_EQ(get_property(files.get(), u"Count").as_i4(), 3);
  EXPECT_EQ(get_property(object_of(get_property(files.get(), u"Item", {u"c.txt"_v})).get(), u"Path").as_string(),
            utf16(native("d/c.txt")));
  EXPECT_EQ(error_of([&] { get_property(files.get(), u"Item", {u"zeta"_v}); }).number(), kFileNotFound);
  EXPECT_EQ(error_of([&] { get_property(folders.get(), u"Item", {u"none"_v}); }).number(), kPathNotFound);

  ComPtr<IDispatch> added = object_of(call_method(folders.get(), u"Add", {u"new"_v}));
  EXPECT_TRUE(fs::is_directory(dir_ / "d/new"));
  EXPECT_EQ(get_property(folders.get(), u"Count").as_i4(), 3) << "read again at each use";
  EXPECT_EQ(error_of([&] { call_method(folders.get(), u"Add", {u"new"_v}); }).number(), kFileAlreadyExists);

  ComPtr<IDispatch> stream = object_of(call_method(added.get(), u"CreateTextFile", {u"made.txt"_v}));
  call_method(stream.get(), u"Write", {u"x"_v});
  EXPECT_EQ(bytes_of("d/new/made.txt"), "x");
  EXPECT_EQ(get_property(object_of(get_property(added.get(), u"Files")).get(), u"Count").as_i4(), 1);
}

TEST_F(FileSystemTest, RenamingAndMovingAnEntryTheObjectFollowsIt) {
  write_bytes("a.txt", "a");
  write_bytes("b.txt", "b");
  fs::create_directory(dir_ / "sub");
  ComPtr<IDispatch> f = object(u"GetFile", {path("a.txt")});
  put_property(f.get(), u"Name", {u"z.txt"_v});
  EXPECT_TRUE(exists("z.txt"));
  EXPECT_EQ(get_property(f.get(), u"Path").as_string(), utf16(native("z.txt")));
  EXPECT_EQ(error_of([&] { put_property(f.get(), u"Name", {u"b.txt"_v}); }).number(), kFileAlreadyExists);
  EXPECT_EQ(error_of([&] { put_property(f.get(), u"Name", {u"sub/b.txt"_v}); }).number(), kBadArgument) << "a name, not a path";
  call_method(f.get(), u"Move", {Variant::string(utf16(native("sub")) + u"/")});
  EXPECT_EQ(get_property(f.get(), u"Path").as_string(), utf16(native("sub/z.txt")));
  call_method(f.get(), u"Copy", {path("copy.txt")});
  EXPECT_EQ(bytes_of("copy.txt"), "a");
  ComPtr<IDispatch> stream = object_of(call_method(f.get(), u"OpenAsTextStream", {Variant::i4(8)}));
  call_method(stream.get(), u"Write", {u"+"_v});
  EXPECT_EQ(bytes_of("sub/z.txt"), "a+");
  call_method(f.get(), u"Delete", {});
  EXPECT_FALSE(exists("sub/z.txt"));
}

TEST_F(FileSystemTest, AStreamForReadingChargesItsTextToThePage) {
  write_bytes("big.txt", std::string(100000, 'x'));
  auto memory = std::make_shared<PageMemory>();
  PageMemory::Scope scope(memory);
  ComPtr<IDispatch> s = open("big.txt");
  EXPECT_GE(memory->used(), 200000u) << "100000 characters of two bytes";
  call_method(s.get(), u"Close", {});
  EXPECT_EQ(memory->used(), 0u);
  s = open("big.txt");
  s.reset();
  EXPECT_EQ(memory->used(), 0u) << "released";
}

}  // namespace
}  // namespace tavrelle::host
