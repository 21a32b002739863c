#pragma once
// Class objects and the exports of an in-process server.
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "platform/automation/type_info.h"
#include "platform/automation/unknown.h"
#include "platform/export.h"

namespace tavrelle {

class TAVRELLE_PLATFORM_API IClassFactory : public IUnknown {
 public:
  virtual HResult CreateInstance(IUnknown* outer, const Guid& iid, void** out) = 0;
  virtual HResult LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// The version data of a library, as its version resource carries it.
struct TAVRELLE_PLATFORM_API VersionInfo {
  std::string_view file_version;     // "3.02"
  std::string_view product_version;  // "3.02"
  std::uint16_t numeric[4];          // 3, 2, 0, 0
  bool self_register;                // the "OLESelfRegister" mark
  std::span<const std::pair<std::string_view, std::string_view>> strings;  // other named strings
};

// What a library carries besides its code: its type library and version data. An in-process server
// exports one object of this type under the name kModuleResourcesSymbol.
struct TAVRELLE_PLATFORM_API ModuleResources {
  const TypeLibDesc* type_library;
  VersionInfo version;
};

inline constexpr const char* kModuleResourcesSymbol = "ModuleResources";

// The four exports, with C linkage.
extern "C" {
using DllGetClassObjectFn = HResult (*)(const Guid* clsid, const Guid* iid, void** out);
using DllCanUnloadNowFn = HResult (*)();
using DllRegisterServerFn = HResult (*)();
using DllUnregisterServerFn = HResult (*)();
}

}  // namespace tavrelle
