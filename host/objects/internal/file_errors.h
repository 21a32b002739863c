#pragma once
// Errors of the file-system objects: the run-time error numbers page scripts test for (Err.Number 53,
// e.number & 0xFFFF in JScript), with their standard texts and no source, so that each language
// reports them as its own run-time errors.
#include <string>

#include "platform/automation/hresult.h"

namespace tavrelle::host::internal {

inline constexpr HResult kBadArgument = CTL_E_ILLEGALFUNCTIONCALL;     // 5 "Invalid procedure call or argument"
inline constexpr HResult kBadFileName = hresult(0x800A0034);          // 52 "Bad file name or number"
inline constexpr HResult kFileNotFound = hresult(0x800A0035);         // 53 "File not found"
inline constexpr HResult kBadFileMode = hresult(0x800A0036);          // 54 "Bad file mode"
inline constexpr HResult kDeviceError = hresult(0x800A0039);          // 57 "Device I/O error"
inline constexpr HResult kFileAlreadyExists = hresult(0x800A003A);    // 58 "File already exists"
inline constexpr HResult kDiskFull = hresult(0x800A003D);             // 61 "Disk full"
inline constexpr HResult kInputPastEndOfFile = hresult(0x800A003E);   // 62 "Input past end of file"
inline constexpr HResult kTooManyFiles = hresult(0x800A0043);         // 67 "Too many files"
inline constexpr HResult kPermissionDenied = hresult(0x800A0046);     // 70 "Permission denied"
inline constexpr HResult kPathNotFound = hresult(0x800A004C);         // 76 "Path not found"

[[noreturn]] void raise_file_error(HResult number);

// The error of a system call that failed with `err` on `path`. A missing entry is `missing` (File not
// found or Path not found, as the call expects a file or a folder) when its folder is there, and Path
// not found when the folder is missing too.
[[noreturn]] void raise_system_error(int err, const std::string& path, HResult missing);

}  // namespace tavrelle::host::internal
