#pragma once
// What a File and a Folder object have alike: the entry at a path of this server, its name, dates,
// attributes and parent, renaming and moving it. Both describe these members first, with the same
// dispatch ids:
//   Path (0, the default member)  Name (1, get/put)  Size (2)  Type (3)  Attributes (4)  DateCreated (5)
//   DateLastModified (6)  DateLastAccessed (7)  ParentFolder (8)  Delete (9)  Copy (10)  Move (11)
//   ShortName (20)  ShortPath (21): the name and the path, as this server has no short names
//
// Attributes are read from the permissions and the name: 1 read-only (the owner may not write), 2
// hidden (the name starts with a dot), 16 a folder, 32 a file (the archive bit). An entry gone since
// the object was made is File not found (a file) or Path not found (a folder).
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <string>

#include "host/objects/internal/file_errors.h"
#include "host/objects/internal/file_operations.h"
#include "host/objects/internal/file_paths.h"
#include "host/objects/internal/file_system_interfaces.h"
#include "host/objects/internal/file_system_objects.h"
#include "host/objects/internal/host_interfaces.h"
#include "platform/automation/error.h"
#include "platform/text/unicode.h"

namespace tavrelle::host::internal {

template <class Derived, class Interface, bool kFolder>
class FileEntry : public HostObject<Derived, Interface> {
 public:
  explicit FileEntry(std::string path) : path_(std::move(path)) {}

  HResult get_Path(String* result) override {
    *result = utf16(path_);
    return S_OK;
  }
  HResult get_Name(String* result) override {
    *result = path_ == "/" ? String() : utf16(path_.substr(path_.find_last_of('/') + 1));
    return S_OK;
  }
  HResult put_Name(const String& name) override {
    return catch_at_boundary([&] {
      status();
      path_ = rename_entry(path_, name);
    });
  }
  HResult get_ShortName(String* result) override { return get_Name(result); }
  HResult get_ShortPath(String* result) override { return get_Path(result); }
  HResult get_Attributes(std::int32_t* result) override {
    return catch_at_boundary([&] {
      const struct stat st = status();
      const std::size_t slash = path_.find_last_of('/');
      std::int32_t attributes = kFolder ? 16 : 32;
      if ((st.st_mode & S_IWUSR) == 0) attributes |= 1;
      if (path_.size() > slash + 1 && path_[slash + 1] == '.') attributes |= 2;
      *result = attributes;
    });
  }
  HResult get_DateCreated(double* result) override {
    return catch_at_boundary([&] { *result = creation_date(path_, status()); });
  }
  HResult get_DateLastModified(double* result) override {
    return catch_at_boundary([&] { *result = local_date(status().st_mtim); });
  }
  HResult get_DateLastAccessed(double* result) override {
    return catch_at_boundary([&] { *result = local_date(status().st_atim); });
  }
  HResult get_ParentFolder(Variant* result) override {
    return catch_at_boundary([&] {
      status();
      if (path_ == "/") {
        *result = Variant::object(static_cast<IDispatch*>(nullptr));
        return;
      }
      const std::size_t slash = path_.find_last_of('/');
      *result = Variant::object(new_folder(slash == 0 ? "/" : path_.substr(0, slash)));
    });
  }
  HResult Delete(bool force) override {
    return catch_at_boundary([&] {
      status();
      if constexpr (kFolder) delete_folders(utf16(path_), force);
      else delete_files(utf16(path_), force);
    });
  }
  HResult Copy(const String& destination, bool overwrite) override {
    return catch_at_boundary([&] {
      status();
      if constexpr (kFolder) copy_folders(utf16(path_), destination, overwrite);
      else copy_files(utf16(path_), destination, overwrite);
    });
  }
  HResult Move(const String& destination) override {
    return catch_at_boundary([&] {
      status();
      const std::string before = path_;
      if constexpr (kFolder) move_folders(utf16(path_), destination);
      else move_files(utf16(path_), destination);
      // The object follows the entry to where it went.
      const std::string target = native_path(destination);
      const bool into = !destination.empty() && (destination.back() == u'/' || destination.back() == u'\\');
      path_ = into ? (target == "/" ? "" : target) + before.substr(before.find_last_of('/')) : target;
    });
  }

 protected:
  // The entry's status; raises when it is gone.
  struct stat status() const {
    const std::optional<struct stat> st = status_of(path_);
    if (!st || S_ISDIR(st->st_mode) != kFolder) raise_file_error(kFolder ? kPathNotFound : kFileNotFound);
    return *st;
  }

  std::string path_;
};

// The members above, as both objects describe them first.
inline constexpr ParamDesc kEntryNameParam[] = {{"Name", VarType::String}};
inline constexpr ParamDesc kEntryForceParam[] = {{"Force", VarType::Bool, false, true, true, u"0"}};
inline constexpr ParamDesc kEntryCopyParams[] = {{"Destination", VarType::String},
                                                 {"OverWriteFiles", VarType::Bool, false, true, true, u"-1"}};
inline constexpr ParamDesc kEntryMoveParams[] = {{"Destination", VarType::String}};

inline constexpr std::array<FuncDesc, 15> kEntryMembers{{
    {0, "Path", MemberKind::PropertyGet, {}, VarType::String},
    {1, "Name", MemberKind::PropertyGet, {}, VarType::String},
    {1, "Name", MemberKind::PropertyPut, kEntryNameParam, VarType::Empty},
    {2, "Size", MemberKind::PropertyGet, {}, VarType::Variant},
    {3, "Type", MemberKind::PropertyGet, {}, VarType::String},
    {4, "Attributes", MemberKind::PropertyGet, {}, VarType::I4},
    {5, "DateCreated", MemberKind::PropertyGet, {}, VarType::Date},
    {6, "DateLastModified", MemberKind::PropertyGet, {}, VarType::Date},
    {7, "DateLastAccessed", MemberKind::PropertyGet, {}, VarType::Date},
    {8, "ParentFolder", MemberKind::PropertyGet, {}, VarType::Dispatch},
    {9, "Delete", MemberKind::Method, kEntryForceParam, VarType::Empty},
    {10, "Copy", MemberKind::Method, kEntryCopyParams, VarType::Empty},
    {11, "Move", MemberKind::Method, kEntryMoveParams, VarType::Empty},
    {20, "ShortName", MemberKind::PropertyGet, {}, VarType::String},
    {21, "ShortPath", MemberKind::PropertyGet, {}, VarType::String},
}};

inline constexpr std::array<Thunk, 15> kEntryThunks{
    thunk_of<&IFileEntry::get_Path>,         thunk_of<&IFileEntry::get_Name>,
    thunk_of<&IFileEntry::put_Name>,         thunk_of<&IFileEntry::get_Size>,
    thunk_of<&IFileEntry::get_Type>,         thunk_of<&IFileEntry::get_Attributes>,
    thunk_of<&IFileEntry::get_DateCreated>,  thunk_of<&IFileEntry::get_DateLastModified>,
    thunk_of<&IFileEntry::get_DateLastAccessed>, thunk_of<&IFileEntry::get_ParentFolder>,
    thunk_of<&IFileEntry::Delete>,           thunk_of<&IFileEntry::Copy>,
    thunk_of<&IFileEntry::Move>,             thunk_of<&IFileEntry::get_ShortName>,
    thunk_of<&IFileEntry::get_ShortPath>,
};

// `a` then `b`: the shared members, then an object's own.
template <class T, std::size_t A, std::size_t B>
constexpr std::array<T, A + B> concatenated(const std::array<T, A>& a, const std::array<T, B>& b) {
  std::array<T, A + B> out{};
  for (std::size_t i = 0; i < A; ++i) out[i] = a[i];
  for (std::size_t i = 0; i < B; ++i) out[A + i] = b[i];
  return out;
}

}  // namespace tavrelle::host::internal
