// A File of the file-system object (GetFile, Folder.Files): the members file_entry.h lists, then
//   OpenAsTextStream (12)
// Size is the file's length in bytes. Type names the kind of file by its extension: "Text Document"
// for .txt and a few others by name, else the extension in capitals and " File" ("ASP File"), "File"
// without one.
#include "host/objects/internal/file_entry.h"
#include "host/objects/internal/file_paths.h"
#include "host/objects/internal/file_system_interfaces.h"
#include "platform/services/text.h"

namespace tavrelle::host::internal {
namespace {

struct KindName {
  const char16_t* extension;
  const char16_t* type;
};

constexpr KindName kKindNames[] = {
    {u"TXT", u"Text Document"},         {u"LOG", u"Text Document"},  {u"HTM", u"HTML Document"},
    {u"HTML", u"HTML Document"},        {u"XML", u"XML Document"},   {u"CSS", u"Cascading Style Sheet Document"},
    {u"JPG", u"JPEG Image"},            {u"JPEG", u"JPEG Image"},    {u"GIF", u"GIF Image"},
    {u"PNG", u"PNG Image"},
};

class File final : public FileEntry<File, IFile, false> {
 public:
  using FileEntry::FileEntry;
  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult get_Size(Variant* result) override {
    return catch_at_boundary([&] { *result = size_value(static_cast<std::uint64_t>(status().st_size)); });
  }
  HResult get_Type(String* result) override {
    const String extension = upper_text(extension_of(utf16(path_)));
    *result = extension.empty() ? u"File" : extension + u" File";
    for (const KindName& k : kKindNames)
      if (extension == k.extension) *result = k.type;
    return S_OK;
  }
  HResult OpenAsTextStream(std::int32_t mode, std::int32_t format, Variant* result) override {
    return catch_at_boundary([&] {
      status();
      *result = Variant::object(open_text_stream(path_, mode, false, format));
    });
  }
};

constexpr ParamDesc kOpenParams[] = {{"IOMode", VarType::I4, false, true, true, u"1"},
                                     {"Format", VarType::I4, false, true, true, u"0"}};

constexpr std::array<FuncDesc, 1> kOwnMembers{{
    {12, "OpenAsTextStream", MemberKind::Method, kOpenParams, VarType::Dispatch},
}};
constexpr auto kMembers = concatenated(kEntryMembers, kOwnMembers);

constexpr InterfaceDesc kInterface{"File", IID_IFile, kHostInterfaceFlags, kMembers};

const InterfaceDesc& File::interface_desc() { return kInterface; }
std::span<const Thunk> File::thunks() {
  static constexpr auto kThunks = concatenated(kEntryThunks, std::array<Thunk, 1>{thunk_of<&IFile::OpenAsTextStream>});
  static_assert(kThunks.size() == kMembers.size());
  return kThunks;
}

}  // namespace

ComPtr<IDispatch> new_file(const std::string& path) {
  if (!is_file(path)) raise_file_error(kFileNotFound);
  return ComPtr<IDispatch>::adopt(new File(path));
}

}  // namespace tavrelle::host::internal
