// A Folder of the file-system object (GetFolder, CreateFolder, Folder.SubFolders): the members
// file_entry.h lists, then
//   IsRootFolder (12)  Files (13)  SubFolders (14)  CreateTextFile (15)
// Size is the bytes of every file under the folder; Type is "File folder". The root "/" has the empty
// name and no parent folder (Nothing).
#include "host/objects/internal/file_entry.h"
#include "host/objects/internal/file_system_interfaces.h"

namespace tavrelle::host::internal {
namespace {

class Folder final : public FileEntry<Folder, IFolder, true> {
 public:
  using FileEntry::FileEntry;
  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult get_Size(Variant* result) override {
    return catch_at_boundary([&] {
      status();
      *result = size_value(folder_size(path_));
    });
  }
  HResult get_Type(String* result) override {
    *result = u"File folder";
    return S_OK;
  }
  HResult get_IsRootFolder(Variant* result) override {
    *result = Variant::boolean(path_ == "/");
    return S_OK;
  }
  HResult get_Files(Variant* result) override {
    return catch_at_boundary([&] {
      status();
      *result = Variant::object(new_file_list(path_));
    });
  }
  HResult get_SubFolders(Variant* result) override {
    return catch_at_boundary([&] {
      status();
      *result = Variant::object(new_folder_list(path_));
    });
  }
  HResult CreateTextFile(const String& name, bool overwrite, bool unicode, Variant* result) override {
    return catch_at_boundary([&] {
      status();
      const std::string file = utf8(name);
      if (file.empty()) raise_file_error(kBadArgument);
      *result = Variant::object(create_text_file(native_path(utf16(path_ + "/" + file)), overwrite, unicode));
    });
  }
};

constexpr ParamDesc kCreateParams[] = {{"FileName", VarType::String},
                                       {"Overwrite", VarType::Bool, false, true, true, u"-1"},
                                       {"Unicode", VarType::Bool, false, true, true, u"0"}};

constexpr std::array<FuncDesc, 4> kOwnMembers{{
    {12, "IsRootFolder", MemberKind::PropertyGet, {}, VarType::Bool},
    {13, "Files", MemberKind::PropertyGet, {}, VarType::Dispatch},
    {14, "SubFolders", MemberKind::PropertyGet, {}, VarType::Dispatch},
    {15, "CreateTextFile", MemberKind::Method, kCreateParams, VarType::Dispatch},
}};
constexpr auto kMembers = concatenated(kEntryMembers, kOwnMembers);

constexpr InterfaceDesc kInterface{"Folder", IID_IFolder, kHostInterfaceFlags, kMembers};

const InterfaceDesc& Folder::interface_desc() { return kInterface; }
std::span<const Thunk> Folder::thunks() {
  static constexpr auto kThunks =
      concatenated(kEntryThunks,
                   std::array<Thunk, 4>{thunk_of<&IFolder::get_IsRootFolder>, thunk_of<&IFolder::get_Files>,
                                        thunk_of<&IFolder::get_SubFolders>, thunk_of<&IFolder::CreateTextFile>});
  static_assert(kThunks.size() == kMembers.size());
  return kThunks;
}

}  // namespace

ComPtr<IDispatch> new_folder(const std::string& path) {
  if (!is_folder(path)) raise_file_error(kPathNotFound);
  return ComPtr<IDispatch>::adopt(new Folder(path));
}

}  // namespace tavrelle::host::internal
