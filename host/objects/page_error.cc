// Server.GetLastError: the page-error object. The classic host filled it for the custom error page it
// ran after a failed page; this host answers a failed page with its own report and runs no page after
// it, so a page always sees the object of no error: Number 0, Line 0, Column -1, empty texts.
#include "host/objects/internal/host_interfaces.h"
#include "host/objects/internal/page_objects.h"

namespace tavrelle::host::internal {
namespace {

class PageError final : public HostObject<PageError, IPageError> {
 public:
  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult get_ASPCode(String* result) override { return text(result); }
  HResult get_Number(std::int32_t* result) override {
    *result = 0;
    return S_OK;
  }
  HResult get_Category(String* result) override { return text(result); }
  HResult get_File(String* result) override { return text(result); }
  HResult get_Line(std::int32_t* result) override {
    *result = 0;
    return S_OK;
  }
  HResult get_Column(std::int32_t* result) override {
    *result = -1;
    return S_OK;
  }
  HResult get_Description(String* result) override { return text(result); }
  HResult get_ASPDescription(String* result) override { return text(result); }
  HResult get_Source(String* result) override { return text(result); }

 private:
  static HResult text(String* result) {
    result->clear();
    return S_OK;
  }
};

using K = MemberKind;
using T = VarType;

constexpr FuncDesc kMembers[] = {
    {1, "ASPCode", K::PropertyGet, {}, T::String},     {2, "Number", K::PropertyGet, {}, T::I4},
    {3, "Category", K::PropertyGet, {}, T::String},    {4, "File", K::PropertyGet, {}, T::String},
    {5, "Line", K::PropertyGet, {}, T::I4},            {6, "Column", K::PropertyGet, {}, T::I4},
    {7, "Description", K::PropertyGet, {}, T::String}, {8, "ASPDescription", K::PropertyGet, {}, T::String},
    {9, "Source", K::PropertyGet, {}, T::String},
};

constexpr InterfaceDesc kInterface{"IASPError", IID_IPageError, kHostInterfaceFlags, kMembers};

const InterfaceDesc& PageError::interface_desc() { return kInterface; }
std::span<const Thunk> PageError::thunks() {
  static constexpr Thunk kThunks[] = {
      thunk_of<&IPageError::get_ASPCode>,     thunk_of<&IPageError::get_Number>, thunk_of<&IPageError::get_Category>,
      thunk_of<&IPageError::get_File>,        thunk_of<&IPageError::get_Line>,   thunk_of<&IPageError::get_Column>,
      thunk_of<&IPageError::get_Description>, thunk_of<&IPageError::get_ASPDescription>,
      thunk_of<&IPageError::get_Source>,
  };
  static_assert(std::size(kThunks) == std::size(kMembers));
  return kThunks;
}

}  // namespace

ComPtr<IDispatch> new_page_error() { return ComPtr<IDispatch>::adopt(new PageError()); }

}  // namespace tavrelle::host::internal
