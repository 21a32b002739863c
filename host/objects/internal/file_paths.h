#pragma once
// Path texts as page scripts pass them to the file-system object. Both '/' and '\' separate names: a
// site moved here keeps building paths with backslashes. These functions read the text only; none
// looks at the disk.
#include <string>

#include "platform/automation/variant.h"

namespace tavrelle::host::internal {

// The last name of the path; separators at the end are passed over.
// Example: file_name_of(u"/srv/a/b.txt") == u"b.txt"; file_name_of(u"/srv/a/") == u"a"; file_name_of(u"/") == u"".
String file_name_of(StringView path);
// The last name without its extension (from its last dot on).
// Example: base_name_of(u"/srv/a.tar.gz") == u"a.tar"; base_name_of(u"/srv/README") == u"README".
String base_name_of(StringView path);
// The extension of the last name, without its dot; empty when it has none.
// Example: extension_of(u"/srv/a.tar.gz") == u"gz"; extension_of(u"a.") == u"".
String extension_of(StringView path);
// The path without its last name, as written; the root for a name right under it, empty when nothing
// is left.
// Example: parent_folder_of(u"/srv/a/b.txt") == u"/srv/a"; parent_folder_of(u"/srv") == u"/";
//          parent_folder_of(u"b.txt") == u"".
String parent_folder_of(StringView path);
// `path` and `name` joined by one separator: the backslash when `path` uses only backslashes, else '/'.
// Example: build_path(u"/srv/a", u"b.txt") == u"/srv/a/b.txt"; build_path(u"/srv/a/", u"/b") == u"/srv/a/b";
//          build_path(u"d:\\site", u"x") == u"d:\\site\\x"; build_path(u"", u"x") == u"x".
String build_path(StringView path, StringView name);
// The drive letter a path starts with ("C:"); empty for the paths of this server.
String drive_name_of(StringView path);

// Whether `name` can be the name of an entry in a folder: not empty, not "." or "..", without a
// separator or a NUL.
bool is_entry_name(StringView name);

// The file path of this server a path text names: separators as '/', from the working folder when
// relative, "." and ".." resolved, no separator at the end but for the root. The empty text names the
// working folder; a text with a NUL is error 52 (Bad file name or number).
// Example: native_path(u"/srv/site\\data\\..\\x.txt") == "/srv/site/x.txt".
std::string native_path(StringView path);

}  // namespace tavrelle::host::internal
