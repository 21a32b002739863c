#include "platform/automation/module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/automation/error.h"
#include "platform/automation/registry.h"

namespace tavrelle {
namespace {

std::mutex g_modules_mutex;
std::map<std::string, std::shared_ptr<Module>>& modules() {
  static auto* m = new std::map<std::string, std::shared_ptr<Module>>();  // never destroyed: libraries stay loaded
  return *m;
}

std::string canonical(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string r = real;
  std::free(real);
  return r;
}

template <class F>
F symbol(void* handle, const char* name) {
  return reinterpret_cast<F>(dlsym(handle, name));
}

}  // namespace

Module::Module(std::string path, void* handle) : path_(std::move(path)), handle_(handle) {
  get_class_object_ = symbol<DllGetClassObjectFn>(handle_, "DllGetClassObject");
  can_unload_now_ = symbol<DllCanUnloadNowFn>(handle_, "DllCanUnloadNow");
  register_server_ = symbol<DllRegisterServerFn>(handle_, "DllRegisterServer");
  unregister_server_ = symbol<DllUnregisterServerFn>(handle_, "DllUnregisterServer");
  resources_ = static_cast<const ModuleResources*>(dlsym(handle_, kModuleResourcesSymbol));
}

std::shared_ptr<Module> Module::load(const std::string& path) {
  const std::string full = canonical(path);
  std::lock_guard lock(g_modules_mutex);
  auto& loaded = modules();
  if (auto it = loaded.find(full); it != loaded.end()) return it->second;
  void* handle = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    throw AutomationError(REGDB_E_CLASSNOTREG, u"", utf16(std::string("cannot load ") + full + ": " + (why ? why : "")));
  }
  auto module = std::make_shared<Module>(full, handle);
  if (!module->get_class_object_)
    throw AutomationError(REGDB_E_CLASSNOTREG, u"", utf16(full + " is not an in-process server (no DllGetClassObject)"));
  loaded.emplace(full, module);
  return module;
}

HResult Module::get_class_object(const Guid& clsid, const Guid& iid, void** out) const {
  return get_class_object_(&clsid, &iid, out);
}
HResult Module::can_unload_now() const { return can_unload_now_ ? can_unload_now_() : S_FALSE; }
HResult Module::register_server() const { return register_server_ ? register_server_() : E_NOTIMPL; }
HResult Module::unregister_server() const { return unregister_server_ ? unregister_server_() : E_NOTIMPL; }

ComPtr<IDispatch> Module::create(const Guid& clsid) const {
  void* factory_ptr = nullptr;
  HResult hr = get_class_object(clsid, IID_IClassFactory, &factory_ptr);
  if (failed(hr)) throw AutomationError(hr);
  auto factory = ComPtr<IClassFactory>::adopt(static_cast<IClassFactory*>(factory_ptr));
  void* object = nullptr;
  hr = factory->CreateInstance(nullptr, IID_IDispatch, &object);
  if (failed(hr)) throw AutomationError(hr);
  return ComPtr<IDispatch>::adopt(static_cast<IDispatch*>(object));
}

std::string module_path_of(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  return canonical(info.dli_fname);
}

namespace {
// Pages create objects on every request; the registry file is read again only when it changes.
std::shared_ptr<const RegistryData> registry_snapshot(const std::string& path) {
  struct Cached {
    std::filesystem::file_time_type stamp;
    std::uintmax_t size = 0;
    std::shared_ptr<const RegistryData> data;
  };
  static std::mutex mutex;
  static auto* cache = new std::map<std::string, Cached>();
  std::error_code ec;
  const auto stamp = std::filesystem::last_write_time(path, ec);
  const auto size = ec ? 0 : std::filesystem::file_size(path, ec);
  std::lock_guard lock(mutex);
  Cached& c = (*cache)[path];
  if (!c.data || ec || c.stamp != stamp || c.size != size) {
    c.data = std::make_shared<const RegistryData>(Registry(path).read());
    c.stamp = ec ? std::filesystem::file_time_type{} : stamp;
    c.size = size;
    if (ec) {
      auto fresh = c.data;
      c.data = nullptr;  // an absent file is read again next time
      return fresh;
    }
  }
  return c.data;
}
}  // namespace

ComPtr<IDispatch> create_object(StringView prog_id, const std::string& registry_path) {
  const std::shared_ptr<const RegistryData> snapshot =
      registry_snapshot(registry_path.empty() ? Registry::default_path() : registry_path);
  const RegistryData& data = *snapshot;
  const std::string name = utf8(prog_id);
  const std::string root = "HKEY_CLASSES_ROOT\\";
  auto not_registered = [&] { return AutomationError(REGDB_E_CLASSNOTREG); };
  std::optional<std::string> clsid_text = data.get(root + name + "\\CLSID");
  if (!clsid_text) throw not_registered();
  std::optional<Guid> clsid = Guid::parse(*clsid_text);
  std::optional<std::string> server = data.get(root + "CLSID\\" + *clsid_text + "\\InprocServer32");
  if (!clsid || !server) throw not_registered();
  return Module::load(*server)->create(*clsid);
}

}  // namespace tavrelle
