// Folder.Files and Folder.SubFolders: the files, and the folders, in one folder, read from the disk at
// each use, ordered by name case-blind. Members and dispatch ids:
//   Item (0, the default member: by name)  Count (1)  _NewEnum (-4: File or Folder objects)
//   Add (2, SubFolders only: makes a folder and gives it)
// Item of a name that is not there is File not found (Files) or Path not found (SubFolders).
#include "host/objects/internal/file_errors.h"
#include "host/objects/internal/file_operations.h"
#include "host/objects/internal/file_paths.h"
#include "host/objects/internal/file_system_interfaces.h"
#include "host/objects/internal/file_system_objects.h"
#include "platform/automation/enumeration.h"
#include "platform/automation/error.h"
#include "platform/services/variant_conversion.h"
#include "platform/text/unicode.h"

namespace tavrelle::host::internal {
namespace {

template <class Derived, class Interface, bool kFolders>
class EntryList : public HostObject<Derived, Interface> {
 public:
  explicit EntryList(std::string folder) : folder_(std::move(folder)) {}

  HResult get_Item(const Variant& name, Variant* result) override {
    return catch_at_boundary([&] {
      const String text = change_type(name, VarType::String).as_string();
      const std::string path = entry_path(utf8(text));
      if (!is_entry_name(text) || (kFolders ? !is_folder(path) : !is_file(path)))
        raise_file_error(kFolders ? kPathNotFound : kFileNotFound);
      *result = Variant::object(make(path));
    });
  }
  HResult get_Count(std::int32_t* result) override {
    return catch_at_boundary([&] { *result = static_cast<std::int32_t>(entries_of(folder_, kFolders).size()); });
  }
  HResult get__NewEnum(Variant* result) override {
    return catch_at_boundary([&] {
      std::vector<Variant> items;
      for (const std::string& name : entries_of(folder_, kFolders)) items.push_back(Variant::object(make(entry_path(name))));
      *result = Variant::object(list_enumerator(std::move(items)));
    });
  }

 protected:
  std::string entry_path(const std::string& name) const { return folder_ == "/" ? "/" + name : folder_ + "/" + name; }
  static ComPtr<IDispatch> make(const std::string& path) { return kFolders ? new_folder(path) : new_file(path); }

  std::string folder_;
};

class FileList final : public EntryList<FileList, IFileList, false> {
 public:
  using EntryList::EntryList;
  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();
};

class FolderList final : public EntryList<FolderList, IFolderList, true> {
 public:
  using EntryList::EntryList;
  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult Add(const String& name, Variant* result) override {
    return catch_at_boundary([&] {
      if (!is_entry_name(name)) raise_file_error(kBadArgument);
      const std::string text = utf8(name);
      create_folder(entry_path(text));
      *result = Variant::object(new_folder(entry_path(text)));
    });
  }
};

using K = MemberKind;
using T = VarType;

constexpr ParamDesc kName[] = {{"Key", T::Variant}};
constexpr ParamDesc kNewName[] = {{"Name", T::String}};

constexpr FuncDesc kFileMembers[] = {
    {0, "Item", K::PropertyGet, kName, T::Dispatch},
    {1, "Count", K::PropertyGet, {}, T::I4},
    {kDispIdNewEnum, "_NewEnum", K::PropertyGet, {}, T::Variant},
};
constexpr FuncDesc kFolderMembers[] = {
    {0, "Item", K::PropertyGet, kName, T::Dispatch},
    {1, "Count", K::PropertyGet, {}, T::I4},
    {kDispIdNewEnum, "_NewEnum", K::PropertyGet, {}, T::Variant},
    {2, "Add", K::Method, kNewName, T::Dispatch},
};

constexpr InterfaceDesc kFileInterface{"Files", IID_IFileList, kHostInterfaceFlags, kFileMembers};
constexpr InterfaceDesc kFolderInterface{"Folders", IID_IFolderList, kHostInterfaceFlags, kFolderMembers};

const InterfaceDesc& FileList::interface_desc() { return kFileInterface; }
std::span<const Thunk> FileList::thunks() {
  static constexpr Thunk kThunks[] = {thunk_of<&IFileList::get_Item>, thunk_of<&IFileList::get_Count>,
                                      thunk_of<&IFileList::get__NewEnum>};
  static_assert(std::size(kThunks) == std::size(kFileMembers));
  return kThunks;
}

const InterfaceDesc& FolderList::interface_desc() { return kFolderInterface; }
std::span<const Thunk> FolderList::thunks() {
  static constexpr Thunk kThunks[] = {thunk_of<&IFolderList::get_Item>, thunk_of<&IFolderList::get_Count>,
                                      thunk_of<&IFolderList::get__NewEnum>, thunk_of<&IFolderList::Add>};
  static_assert(std::size(kThunks) == std::size(kFolderMembers));
  return kThunks;
}

}  // namespace

ComPtr<IDispatch> new_file_list(const std::string& folder) { return ComPtr<IDispatch>::adopt(new FileList(folder)); }
ComPtr<IDispatch> new_folder_list(const std::string& folder) { return ComPtr<IDispatch>::adopt(new FolderList(folder)); }

}  // namespace tavrelle::host::internal
