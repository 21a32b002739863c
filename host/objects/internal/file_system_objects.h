#pragma once
// Constructors of the file-system objects, for the object factory and for each other. Everything else
// about them is reached through their dispatch interfaces (file_system_interfaces.h). Paths given here
// are this server's, as native_path() makes them.
#include <cstdint>
#include <string>

#include "platform/automation/dispatch.h"

namespace tavrelle::host::internal {

// How OpenTextFile and OpenAsTextStream open a file, and the format of its text.
enum IoMode : std::int32_t { kForReading = 1, kForWriting = 2, kForAppending = 8 };
enum TextFormat : std::int32_t { kFormatDefault = -2, kFormatUnicode = -1, kFormatAscii = 0 };

// "Scripting.FileSystemObject".
ComPtr<IDispatch> new_file_system_object();

// The file or folder at `path`, which must be there (File not found, Path not found).
ComPtr<IDispatch> new_file(const std::string& path);
ComPtr<IDispatch> new_folder(const std::string& path);

// The files and the subfolders of the folder at `path`.
ComPtr<IDispatch> new_file_list(const std::string& folder);
ComPtr<IDispatch> new_folder_list(const std::string& folder);

// A text stream on the file at `path`. A missing file is made when `create`, else File not found; a
// mode or format outside those above is Invalid procedure call or argument.
ComPtr<IDispatch> open_text_stream(const std::string& path, std::int32_t mode, bool create, std::int32_t format);
// A new file for writing: File already exists when there is one and not `overwrite`.
ComPtr<IDispatch> create_text_file(const std::string& path, bool overwrite, bool unicode);

}  // namespace tavrelle::host::internal
