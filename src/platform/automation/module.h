#pragma once
// Loading in-process servers and creating their objects: by library path, by class id through the
// registry, or by ProgID.
#include <memory>
#include <string>

#include "platform/automation/class_factory.h"
#include "platform/automation/dispatch.h"
#include "platform/export.h"

namespace tavrelle {

// A loaded in-process server library. Libraries stay loaded for the life of the process.
class TAVRELLE_PLATFORM_API Module {
 public:
  // Loads the library at `path` (once per process; later calls return the same module). Throws
  // AutomationError(REGDB_E_CLASSNOTREG-like codes) with the loader's message when it cannot.
  static std::shared_ptr<Module> load(const std::string& path);

  const std::string& path() const { return path_; }
  HResult get_class_object(const Guid& clsid, const Guid& iid, void** out) const;
  HResult can_unload_now() const;
  HResult register_server() const;
  HResult unregister_server() const;
  // The library's resources, or null when it exports none.
  const ModuleResources* resources() const { return resources_; }

  // Creates an object of `clsid` and returns its dispatch interface; throws AutomationError.
  ComPtr<IDispatch> create(const Guid& clsid) const;

  Module(std::string path, void* handle);

 private:
  std::string path_;
  void* handle_;
  DllGetClassObjectFn get_class_object_ = nullptr;
  DllCanUnloadNowFn can_unload_now_ = nullptr;
  DllRegisterServerFn register_server_ = nullptr;
  DllUnregisterServerFn unregister_server_ = nullptr;
  const ModuleResources* resources_ = nullptr;
};

// The full path of the loaded library that contains `address` (for a library registering itself).
TAVRELLE_PLATFORM_API std::string module_path_of(const void* address);

// Creates the class registered under `prog_id` (registry at `registry_path`, default place when
// empty). Throws AutomationError: REGDB_E_CLASSNOTREG ("Invalid class string") when unknown.
TAVRELLE_PLATFORM_API ComPtr<IDispatch> create_object(StringView prog_id, const std::string& registry_path = {});

}  // namespace tavrelle
