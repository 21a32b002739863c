#pragma once
// Type descriptions: libraries, classes and interfaces with their members, as a type library holds
// them. Components declare them as constant data; the invoker reads them to coerce arguments.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/automation/dispatch.h"
#include "platform/automation/guid.h"
#include "platform/automation/variant.h"
#include "platform/export.h"

namespace tavrelle {

enum class MemberKind : std::uint8_t { Method, PropertyGet, PropertyPut };

struct TAVRELLE_PLATFORM_API ParamDesc {
  std::string_view name;
  VarType type;  // VarType::Variant for "any value"
  bool by_ref = false;
  bool optional = false;
  bool has_default = false;
  std::u16string_view default_text{};  // the default of an optional parameter, a string
};

struct TAVRELLE_PLATFORM_API FuncDesc {
  DispId id;
  std::string_view name;
  MemberKind kind;
  std::span<const ParamDesc> params;
  VarType result;  // VarType::Empty when the member returns nothing
};

// Type flags of interfaces and classes.
enum TypeFlags : std::uint16_t {
  TYPEFLAG_FAPPOBJECT = 0x0001,
  TYPEFLAG_FCANCREATE = 0x0002,
  TYPEFLAG_FHIDDEN = 0x0010,
  TYPEFLAG_FDUAL = 0x0040,
  TYPEFLAG_FNONEXTENSIBLE = 0x0080,
  TYPEFLAG_FOLEAUTOMATION = 0x0100,
  TYPEFLAG_FDISPATCHABLE = 0x1000,
};

struct TAVRELLE_PLATFORM_API InterfaceDesc {
  std::string_view name;
  Guid iid;
  std::uint16_t flags;
  std::span<const FuncDesc> members;  // in the order of the dual interface's function table

  // The member with this id and kind, or null.
  const FuncDesc* find(DispId id, MemberKind kind) const;
  // The id of a member name, compared case-blind; DISPID_UNKNOWN when absent.
  DispId id_of(StringView name) const;
};

struct TAVRELLE_PLATFORM_API CoclassDesc {
  std::string_view name;
  Guid clsid;
  std::uint16_t flags;
  const InterfaceDesc* default_interface;
  std::string_view prog_id;
};

enum class TypeKind : std::uint8_t { Interface, Coclass };

struct TAVRELLE_PLATFORM_API TypeEntry {
  TypeKind kind;
  const InterfaceDesc* interface_desc;  // for TypeKind::Interface
  const CoclassDesc* coclass_desc;      // for TypeKind::Coclass
};

struct TAVRELLE_PLATFORM_API TypeLibDesc {
  std::string_view name;
  Guid libid;
  std::uint16_t major;
  std::uint16_t minor;
  std::uint32_t lcid;  // locale of the library's header
  std::span<const Guid> imports;
  std::span<const TypeEntry> types;
};

// Case-blind comparison of member names (ASCII letters; other units compare exactly).
TAVRELLE_PLATFORM_API bool names_equal(StringView a, std::string_view b);

}  // namespace tavrelle
