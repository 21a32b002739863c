#include "platform/automation/type_info.h"

namespace tavrelle {
namespace {
constexpr char16_t fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }
}  // namespace

bool names_equal(StringView a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(static_cast<char16_t>(static_cast<unsigned char>(b[i])))) return false;
  return true;
}

const FuncDesc* InterfaceDesc::find(DispId id, MemberKind kind) const {
  for (const FuncDesc& f : members)
    if (f.id == id && f.kind == kind) return &f;
  return nullptr;
}

DispId InterfaceDesc::id_of(StringView name) const {
  for (const FuncDesc& f : members)
    if (names_equal(name, f.name)) return f.id;
  return DISPID_UNKNOWN;
}

}  // namespace tavrelle
