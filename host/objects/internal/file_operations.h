#pragma once
// What the file-system objects do to the disk: look at an entry, list a folder, delete, copy, move and
// make. Paths here are this server's (file_paths.h: native_path); failures raise the errors of
// file_errors.h. A path is only ever handed to the system calls that open, list, copy, rename and
// remove: nothing runs it or reads it as a pattern but the last name's wildcards below.
//
// Sources of DeleteFile, DeleteFolder, CopyFile, CopyFolder, MoveFile and MoveFolder may end in a name
// with the wildcards '*' (any run of characters) and '?' (any one character), compared case-blind:
// every file (or folder) of that folder whose name matches. A wildcard source that matches nothing is
// File not found (Path not found for folders); its destination is a folder that must exist.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/variant.h"

namespace tavrelle::host::internal {

// The status of what `path` names (links followed); empty when nothing is there.
std::optional<struct stat> status_of(const std::string& path);
bool is_folder(const std::string& path);
bool is_file(const std::string& path);  // anything that is no folder

// A file time as an automation date on the server's local clock, in whole seconds.
double local_date(const timespec& time);
// When the entry was made: its birth time where the file system keeps one, else its last status change.
double creation_date(const std::string& path, const struct stat& status);

// The names of the files (folders when `folders`) in `folder`, ordered case-blind, then exactly.
std::vector<std::string> entries_of(const std::string& folder, bool folders);
// The bytes of every file under `folder`, in its subfolders too.
std::uint64_t folder_size(const std::string& folder);

// `force` deletes read-only entries too (no write permission for the owner); without it they are
// Permission denied.
void delete_files(StringView spec, bool force);
void delete_folders(StringView spec, bool force);
// A destination that ends in a separator is the folder to copy or move into, keeping the name.
void copy_files(StringView source, StringView destination, bool overwrite);
void copy_folders(StringView source, StringView destination, bool overwrite);
void move_files(StringView source, StringView destination);
void move_folders(StringView source, StringView destination);

// Makes the folder; File already exists when anything has that name, Path not found when its parent
// folder is missing.
void create_folder(const std::string& path);
// Renames the entry at `path` within its folder; answers the new path.
std::string rename_entry(const std::string& path, StringView name);

// A size as page scripts get it: a 32-bit integer while it fits, else a double.
Variant size_value(std::uint64_t bytes);

}  // namespace tavrelle::host::internal
