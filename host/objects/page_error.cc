// Server.GetLastError: the page-error object. On the site's error page (serve --error-page) it
// describes the failure that page answers; everywhere else it is the object of no error: Number 0,
// Line 0, Column -1, empty texts.
#include "host/objects/internal/host_interfaces.h"
#include "host/objects/internal/page_objects.h"

namespace tavrelle::host::internal {
namespace {

class PageError final : public HostObject<PageError, IPageError> {
 public:
  explicit PageError(PageErrorDetails details) : e_(std::move(details)) {}

  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult get_ASPCode(String* result) override { return text(e_.asp_code, result); }
  HResult get_Number(std::int32_t* result) override { return number(e_.number, result); }
  HResult get_Category(String* result) override { return text(e_.category, result); }
  HResult get_File(String* result) override { return text(e_.file, result); }
  HResult get_Line(std::int32_t* result) override { return number(e_.line, result); }
  HResult get_Column(std::int32_t* result) override { return number(e_.column, result); }
  HResult get_Description(String* result) override { return text(e_.description, result); }
  HResult get_ASPDescription(String* result) override { return text(e_.asp_description, result); }
  HResult get_Source(String* result) override { return text(e_.source, result); }

 private:
  static HResult text(const String& value, String* result) {
    *result = value;
    return S_OK;
  }
  static HResult number(std::int32_t value, std::int32_t* result) {
    *result = value;
    return S_OK;
  }

  PageErrorDetails e_;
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

constexpr InterfaceDesc kInterface{"IPageError", IID_IPageError, kHostInterfaceFlags, kMembers};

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

ComPtr<IDispatch> new_page_error(PageErrorDetails details) {
  return ComPtr<IDispatch>::adopt(new PageError(std::move(details)));
}

}  // namespace tavrelle::host::internal
