// "Scripting.FileSystemObject": the files and folders of this server for page scripts. Members and
// dispatch ids:
//   BuildPath (1)  GetDriveName (2)  GetParentFolderName (3)  GetFileName (4)  GetBaseName (5)
//   GetExtensionName (6)  GetAbsolutePathName (7)  GetTempName (8)  DriveExists (9)  FileExists (10)
//   FolderExists (11)  GetFile (12)  GetFolder (13)  GetSpecialFolder (14)  DeleteFile (15)
//   DeleteFolder (16)  MoveFile (17)  MoveFolder (18)  CopyFile (19)  CopyFolder (20)
//   CreateFolder (21)  CreateTextFile (22)  OpenTextFile (23)
//
// Paths are the server's own (pages usually pass Server.MapPath(...)); a page is trusted code, so
// they are not confined to the site. The name functions read the text only (file_paths.h). This
// server has no drive letters: DriveExists is true for the root ("/" or "\") alone and GetDriveName
// gives the letter a path starts with, if any. GetSpecialFolder(2) is the temporary folder (TMPDIR, else
// /tmp); 0 and 1 (the system's folders) are the root. GetTempName is "rad" with five hexadecimal
// digits and ".tmp", a name that is not made on the disk.
#include <cstdlib>
#include <random>

#include "host/objects/internal/file_errors.h"
#include "host/objects/internal/file_operations.h"
#include "host/objects/internal/file_paths.h"
#include "host/objects/internal/file_system_interfaces.h"
#include "host/objects/internal/file_system_objects.h"
#include "platform/automation/error.h"
#include "platform/text/unicode.h"

namespace tavrelle::host::internal {
namespace {

// A path argument that must name something: the empty text is Invalid procedure call or argument.
std::string required_path(const String& text) {
  if (text.empty()) raise_file_error(kBadArgument);
  return native_path(text);
}

// Whether FileExists and FolderExists look at the disk for `spec`: an empty text or one with a NUL names nothing.
bool names_a_path(StringView spec) { return !spec.empty() && spec.find(u'\0') == StringView::npos; }

class FileSystemObject final : public HostObject<FileSystemObject, IFileSystem> {
 public:
  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult BuildPath(const String& path, const String& name, String* result) override {
    *result = build_path(path, name);
    return S_OK;
  }
  HResult GetDriveName(const String& path, String* result) override {
    *result = drive_name_of(path);
    return S_OK;
  }
  HResult GetParentFolderName(const String& path, String* result) override {
    *result = parent_folder_of(path);
    return S_OK;
  }
  HResult GetFileName(const String& path, String* result) override {
    *result = file_name_of(path);
    return S_OK;
  }
  HResult GetBaseName(const String& path, String* result) override {
    *result = base_name_of(path);
    return S_OK;
  }
  HResult GetExtensionName(const String& path, String* result) override {
    *result = extension_of(path);
    return S_OK;
  }
  HResult GetAbsolutePathName(const String& path, String* result) override {
    return catch_at_boundary([&] { *result = utf16(native_path(path)); });
  }
  HResult GetTempName(String* result) override {
    thread_local std::mt19937 random{std::random_device{}()};
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    String name = u"rad";
    for (int i = 0; i < 5; ++i) name += kDigits[random() % 16];
    *result = name + u".tmp";
    return S_OK;
  }
  HResult DriveExists(const String& spec, Variant* result) override {
    *result = Variant::boolean(spec == u"/" || spec == u"\\");
    return S_OK;
  }
  HResult FileExists(const String& spec, Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::boolean(names_a_path(spec) && is_file(native_path(spec))); });
  }
  HResult FolderExists(const String& spec, Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::boolean(names_a_path(spec) && is_folder(native_path(spec))); });
  }
  HResult GetFile(const String& path, Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::object(new_file(required_path(path))); });
  }
  HResult GetFolder(const String& path, Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::object(new_folder(required_path(path))); });
  }
  HResult GetSpecialFolder(std::int32_t which, Variant* result) override {
    return catch_at_boundary([&] {
      if (which < 0 || which > 2) raise_file_error(kBadArgument);
      const char* temp = which == 2 ? std::getenv("TMPDIR") : nullptr;
      const std::string path = which != 2 ? "/" : temp && *temp ? native_path(utf16(temp)) : "/tmp";
      *result = Variant::object(new_folder(path));
    });
  }
  HResult DeleteFile(const String& spec, bool force) override {
    return catch_at_boundary([&] { delete_files(spec, force); });
  }
  HResult DeleteFolder(const String& spec, bool force) override {
    return catch_at_boundary([&] { delete_folders(spec, force); });
  }
  HResult MoveFile(const String& source, const String& destination) override {
    return catch_at_boundary([&] { move_files(source, destination); });
  }
  HResult MoveFolder(const String& source, const String& destination) override {
    return catch_at_boundary([&] { move_folders(source, destination); });
  }
  HResult CopyFile(const String& source, const String& destination, bool overwrite) override {
    return catch_at_boundary([&] { copy_files(source, destination, overwrite); });
  }
  HResult CopyFolder(const String& source, const String& destination, bool overwrite) override {
    return catch_at_boundary([&] { copy_folders(source, destination, overwrite); });
  }
  HResult CreateFolder(const String& path, Variant* result) override {
    return catch_at_boundary([&] {
      const std::string folder = required_path(path);
      create_folder(folder);
      *result = Variant::object(new_folder(folder));
    });
  }
  HResult CreateTextFile(const String& path, bool overwrite, bool unicode, Variant* result) override {
    return catch_at_boundary(
        [&] { *result = Variant::object(create_text_file(required_path(path), overwrite, unicode)); });
  }
  HResult OpenTextFile(const String& path, std::int32_t mode, bool create, std::int32_t format,
                       Variant* result) override {
    return catch_at_boundary(
        [&] { *result = Variant::object(open_text_stream(required_path(path), mode, create, format)); });
  }
};

using K = MemberKind;
using T = VarType;

constexpr ParamDesc kPath[] = {{"Path", T::String}};
constexpr ParamDesc kPathName[] = {{"Path", T::String}, {"Name", T::String}};
constexpr ParamDesc kSpec[] = {{"FileSpec", T::String}};
constexpr ParamDesc kSpecForce[] = {{"FileSpec", T::String}, {"Force", T::Bool, false, true, true, u"0"}};
constexpr ParamDesc kSourceDestination[] = {{"Source", T::String}, {"Destination", T::String}};
constexpr ParamDesc kCopy[] = {
    {"Source", T::String}, {"Destination", T::String}, {"OverWriteFiles", T::Bool, false, true, true, u"-1"}};
constexpr ParamDesc kFolderKind[] = {{"SpecialFolder", T::I4}};
constexpr ParamDesc kCreateTextFile[] = {{"FileName", T::String},
                                         {"Overwrite", T::Bool, false, true, true, u"-1"},
                                         {"Unicode", T::Bool, false, true, true, u"0"}};
constexpr ParamDesc kOpenTextFile[] = {{"FileName", T::String},
                                       {"IOMode", T::I4, false, true, true, u"1"},
                                       {"Create", T::Bool, false, true, true, u"0"},
                                       {"Format", T::I4, false, true, true, u"0"}};

constexpr FuncDesc kMembers[] = {
    {1, "BuildPath", K::Method, kPathName, T::String},
    {2, "GetDriveName", K::Method, kPath, T::String},
    {3, "GetParentFolderName", K::Method, kPath, T::String},
    {4, "GetFileName", K::Method, kPath, T::String},
    {5, "GetBaseName", K::Method, kPath, T::String},
    {6, "GetExtensionName", K::Method, kPath, T::String},
    {7, "GetAbsolutePathName", K::Method, kPath, T::String},
    {8, "GetTempName", K::Method, {}, T::String},
    {9, "DriveExists", K::Method, kSpec, T::Bool},
    {10, "FileExists", K::Method, kSpec, T::Bool},
    {11, "FolderExists", K::Method, kSpec, T::Bool},
    {12, "GetFile", K::Method, kPath, T::Dispatch},
    {13, "GetFolder", K::Method, kPath, T::Dispatch},
    {14, "GetSpecialFolder", K::Method, kFolderKind, T::Dispatch},
    {15, "DeleteFile", K::Method, kSpecForce, T::Empty},
    {16, "DeleteFolder", K::Method, kSpecForce, T::Empty},
    {17, "MoveFile", K::Method, kSourceDestination, T::Empty},
    {18, "MoveFolder", K::Method, kSourceDestination, T::Empty},
    {19, "CopyFile", K::Method, kCopy, T::Empty},
    {20, "CopyFolder", K::Method, kCopy, T::Empty},
    {21, "CreateFolder", K::Method, kPath, T::Dispatch},
    {22, "CreateTextFile", K::Method, kCreateTextFile, T::Dispatch},
    {23, "OpenTextFile", K::Method, kOpenTextFile, T::Dispatch},
};

constexpr InterfaceDesc kInterface{"FileSystemObject", IID_IFileSystem, kHostInterfaceFlags, kMembers};

const InterfaceDesc& FileSystemObject::interface_desc() { return kInterface; }
std::span<const Thunk> FileSystemObject::thunks() {
  static constexpr Thunk kThunks[] = {
      thunk_of<&IFileSystem::BuildPath>,        thunk_of<&IFileSystem::GetDriveName>,
      thunk_of<&IFileSystem::GetParentFolderName>, thunk_of<&IFileSystem::GetFileName>,
      thunk_of<&IFileSystem::GetBaseName>,      thunk_of<&IFileSystem::GetExtensionName>,
      thunk_of<&IFileSystem::GetAbsolutePathName>, thunk_of<&IFileSystem::GetTempName>,
      thunk_of<&IFileSystem::DriveExists>,      thunk_of<&IFileSystem::FileExists>,
      thunk_of<&IFileSystem::FolderExists>,     thunk_of<&IFileSystem::GetFile>,
      thunk_of<&IFileSystem::GetFolder>,        thunk_of<&IFileSystem::GetSpecialFolder>,
      thunk_of<&IFileSystem::DeleteFile>,       thunk_of<&IFileSystem::DeleteFolder>,
      thunk_of<&IFileSystem::MoveFile>,         thunk_of<&IFileSystem::MoveFolder>,
      thunk_of<&IFileSystem::CopyFile>,         thunk_of<&IFileSystem::CopyFolder>,
      thunk_of<&IFileSystem::CreateFolder>,     thunk_of<&IFileSystem::CreateTextFile>,
      thunk_of<&IFileSystem::OpenTextFile>,
  };
  static_assert(std::size(kThunks) == std::size(kMembers));
  return kThunks;
}

}  // namespace

ComPtr<IDispatch> new_file_system_object() { return ComPtr<IDispatch>::adopt(new FileSystemObject()); }

}  // namespace tavrelle::host::internal
