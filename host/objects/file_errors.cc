#include "host/objects/internal/file_errors.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/automation/error.h"

namespace tavrelle::host::internal {
namespace {

struct ErrorText {
  HResult number;
  const char16_t* text;
};

constexpr ErrorText kTexts[] = {
    {kBadArgument, u"Invalid procedure call or argument"},
    {kBadFileName, u"Bad file name or number"},
    {kFileNotFound, u"File not found"},
    {kBadFileMode, u"Bad file mode"},
    {kDeviceError, u"Device I/O error"},
    {kFileAlreadyExists, u"File already exists"},
    {kDiskFull, u"Disk full"},
    {kInputPastEndOfFile, u"Input past end of file"},
    {kTooManyFiles, u"Too many files"},
    {kPermissionDenied, u"Permission denied"},
    {kPathNotFound, u"Path not found"},
};

bool folder_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void raise_file_error(HResult number) {
  for (const ErrorText& e : kTexts)
    if (e.number == number) throw AutomationError(number, u"", e.text);
  throw AutomationError(number);
}

void raise_system_error(int err, const std::string& path, HResult missing) {
  switch (err) {
    case ENOENT: {
      const std::size_t slash = path.find_last_of('/');
      const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
      raise_file_error(folder_exists(folder) ? missing : kPathNotFound);
    }
    case ENOTDIR: raise_file_error(kPathNotFound);
    case EEXIST:
    case ENOTEMPTY: raise_file_error(kFileAlreadyExists);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY: raise_file_error(kPermissionDenied);
    case ENOSPC:
    case EDQUOT: raise_file_error(kDiskFull);
    case ENAMETOOLONG:
    case ELOOP: raise_file_error(kBadFileName);
    case EMFILE:
    case ENFILE: raise_file_error(kTooManyFiles);
    default: raise_file_error(kDeviceError);
  }
}

}  // namespace tavrelle::host::internal
