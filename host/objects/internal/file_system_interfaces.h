#pragma once
// The dual interfaces of the file-system objects ("Scripting.FileSystemObject", its text streams,
// files, folders and their collections). Each object is a HostObject over one of these, described by
// a member table in its own source file; functions follow that table's order.
#include <cstdint>

#include "host/objects/internal/host_interfaces.h"

namespace tavrelle::host::internal {

inline constexpr Guid IID_IFileSystem{0x4C1A57E2, 0x93D0, 0x4B6F, {0x8E, 0x21, 0x5A, 0x7C, 0x0D, 0x96, 0x3B, 0xE4}};
inline constexpr Guid IID_ITextStream{0x1F6B2D90, 0x7A45, 0x4E83, {0xB1, 0x0C, 0x64, 0xD2, 0x9E, 0x38, 0x75, 0xA1}};
inline constexpr Guid IID_IFile{0xA83E61C4, 0x2F07, 0x4D9B, {0x95, 0x6A, 0x1B, 0xE0, 0x47, 0xC3, 0x8D, 0x52}};
inline constexpr Guid IID_IFolder{0x62D49A0B, 0xE5C1, 0x4870, {0xA3, 0x9F, 0x0E, 0x85, 0x7B, 0x14, 0xC6, 0x2D}};
inline constexpr Guid IID_IFileList{0xD0954F37, 0x1B8E, 0x4A26, {0x9C, 0x73, 0xF4, 0x2A, 0x61, 0x0B, 0xD5, 0x98}};
inline constexpr Guid IID_IFolderList{0x3E7C08A5, 0x6D14, 0x49F2, {0x87, 0xB0, 0x2C, 0x59, 0xE3, 0xA6, 0x1F, 0x0D}};

class IFileSystem : public IDispatch {
 public:
  virtual HResult BuildPath(const String& path, const String& name, String* result) = 0;
  virtual HResult GetDriveName(const String& path, String* result) = 0;
  virtual HResult GetParentFolderName(const String& path, String* result) = 0;
  virtual HResult GetFileName(const String& path, String* result) = 0;
  virtual HResult GetBaseName(const String& path, String* result) = 0;
  virtual HResult GetExtensionName(const String& path, String* result) = 0;
  virtual HResult GetAbsolutePathName(const String& path, String* result) = 0;
  virtual HResult GetTempName(String* result) = 0;
  virtual HResult DriveExists(const String& spec, Variant* result) = 0;
  virtual HResult FileExists(const String& spec, Variant* result) = 0;
  virtual HResult FolderExists(const String& spec, Variant* result) = 0;
  virtual HResult GetFile(const String& path, Variant* result) = 0;
  virtual HResult GetFolder(const String& path, Variant* result) = 0;
  virtual HResult GetSpecialFolder(std::int32_t which, Variant* result) = 0;
  virtual HResult DeleteFile(const String& spec, bool force) = 0;
  virtual HResult DeleteFolder(const String& spec, bool force) = 0;
  virtual HResult MoveFile(const String& source, const String& destination) = 0;
  virtual HResult MoveFolder(const String& source, const String& destination) = 0;
  virtual HResult CopyFile(const String& source, const String& destination, bool overwrite) = 0;
  virtual HResult CopyFolder(const String& source, const String& destination, bool overwrite) = 0;
  virtual HResult CreateFolder(const String& path, Variant* result) = 0;
  virtual HResult CreateTextFile(const String& path, bool overwrite, bool unicode, Variant* result) = 0;
  virtual HResult OpenTextFile(const String& path, std::int32_t mode, bool create, std::int32_t format,
                               Variant* result) = 0;

 protected:
  ~IFileSystem() = default;
};

class ITextStream : public IDispatch {
 public:
  virtual HResult get_Line(std::int32_t* result) = 0;
  virtual HResult get_Column(std::int32_t* result) = 0;
  virtual HResult get_AtEndOfStream(Variant* result) = 0;
  virtual HResult get_AtEndOfLine(Variant* result) = 0;
  virtual HResult Read(std::int32_t count, String* result) = 0;
  virtual HResult ReadLine(String* result) = 0;
  virtual HResult ReadAll(String* result) = 0;
  virtual HResult Write(const String& text) = 0;
  virtual HResult WriteLine(const String& text) = 0;
  virtual HResult WriteBlankLines(std::int32_t count) = 0;
  virtual HResult Skip(std::int32_t count) = 0;
  virtual HResult SkipLine() = 0;
  virtual HResult Close() = 0;

 protected:
  ~ITextStream() = default;
};

// What a file and a folder have alike.
class IFileEntry : public IDispatch {
 public:
  virtual HResult get_Path(String* result) = 0;
  virtual HResult get_Name(String* result) = 0;
  virtual HResult put_Name(const String& name) = 0;
  virtual HResult get_Size(Variant* result) = 0;
  virtual HResult get_Type(String* result) = 0;
  virtual HResult get_Attributes(std::int32_t* result) = 0;
  virtual HResult get_DateCreated(double* result) = 0;
  virtual HResult get_DateLastModified(double* result) = 0;
  virtual HResult get_DateLastAccessed(double* result) = 0;
  virtual HResult get_ParentFolder(Variant* result) = 0;
  virtual HResult Delete(bool force) = 0;
  virtual HResult Copy(const String& destination, bool overwrite) = 0;
  virtual HResult Move(const String& destination) = 0;
  virtual HResult get_ShortName(String* result) = 0;
  virtual HResult get_ShortPath(String* result) = 0;

 protected:
  ~IFileEntry() = default;
};

class IFile : public IFileEntry {
 public:
  virtual HResult OpenAsTextStream(std::int32_t mode, std::int32_t format, Variant* result) = 0;

 protected:
  ~IFile() = default;
};

class IFolder : public IFileEntry {
 public:
  virtual HResult get_IsRootFolder(Variant* result) = 0;
  virtual HResult get_Files(Variant* result) = 0;
  virtual HResult get_SubFolders(Variant* result) = 0;
  virtual HResult CreateTextFile(const String& name, bool overwrite, bool unicode, Variant* result) = 0;

 protected:
  ~IFolder() = default;
};

// Folder.Files and Folder.SubFolders: the entries of a folder by name.
class IFileList : public IDispatch {
 public:
  virtual HResult get_Item(const Variant& name, Variant* result) = 0;
  virtual HResult get_Count(std::int32_t* result) = 0;
  virtual HResult get__NewEnum(Variant* result) = 0;

 protected:
  ~IFileList() = default;
};

class IFolderList : public IFileList {
 public:
  virtual HResult Add(const String& name, Variant* result) = 0;

 protected:
  ~IFolderList() = default;
};

}  // namespace tavrelle::host::internal
