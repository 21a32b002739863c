#include "host/objects/object_factory.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <stdexcept>

#include "host/objects/internal/file_system_objects.h"
#include "host/objects/internal/page_objects.h"
#include "platform/automation/error.h"
#include "platform/automation/module.h"
#include "platform/automation/registry.h"

namespace tavrelle::host {
namespace {

constexpr std::string_view kDictionaryProgId = "Scripting.Dictionary";
constexpr std::string_view kFileSystemProgId = "Scripting.FileSystemObject";

// The registry file as one stat sees it: inode, size, modification time; an absent file has a
// stamp of its own.
struct RegistryStamp {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  bool operator==(const RegistryStamp& o) const {
    return present == o.present && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};

RegistryStamp stamp_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// Pages create objects on every request: the registry file is parsed again only when its stamp
// changed; an absent file reads as empty until it appears.
std::shared_ptr<const RegistryData> registry_content(const std::string& path, const RegistryStamp& now) {
  struct Cached {
    RegistryStamp stamp;
    std::shared_ptr<const RegistryData> data;
  };
  static std::mutex mutex;
  static auto* cache = new std::map<std::string, Cached>();  // never destroyed: pages may run at exit

  std::lock_guard lock(mutex);
  Cached& c = (*cache)[path];
  if (!c.data || !(c.stamp == now)) {
    try {
      c.data = now.present ? std::make_shared<const RegistryData>(Registry(path).read())
                           : std::make_shared<const RegistryData>();
    } catch (const std::runtime_error& e) {
      c.data = nullptr;
      throw AutomationError(E_FAIL, u"", utf16(std::string("cannot read the registry: ") + e.what()));
    }
    c.stamp = now;
  }
  return c.data;
}

// The library and class id the registry gives `prog_id`, when it has the ProgID.
std::optional<std::pair<std::string, Guid>> registered_class(const std::string& prog_id, const RegistryData& data) {
  const std::string root = "HKEY_CLASSES_ROOT\\";
  const std::optional<std::string> clsid_text = data.get(root + prog_id + "\\CLSID");
  if (!clsid_text) return std::nullopt;
  const std::optional<Guid> clsid = Guid::parse(*clsid_text);
  const std::optional<std::string> server = data.get(root + "CLSID\\" + *clsid_text + "\\InprocServer32");
  if (!clsid || !server) throw AutomationError(REGDB_E_CLASSNOTREG);
  return std::pair{*server, *clsid};
}

std::shared_ptr<Module> load_library(const std::string& path) {
  static std::mutex mutex;
  static auto* loaded = new std::map<std::string, std::shared_ptr<Module>>();
  {
    std::lock_guard lock(mutex);
    if (auto it = loaded->find(path); it != loaded->end()) return it->second;
  }
  std::shared_ptr<Module> module = Module::load(path);
  std::lock_guard lock(mutex);
  return loaded->emplace(path, std::move(module)).first->second;
}

// The class of `prog_id` in the library's own type library, if it has one.
const CoclassDesc* find_class(const Module& module, StringView prog_id) {
  const ModuleResources* resources = module.resources();
  if (!resources || !resources->type_library) return nullptr;
  for (const TypeEntry& entry : resources->type_library->types)
    if (entry.kind == TypeKind::Coclass && names_equal(prog_id, entry.coclass_desc->prog_id)) return entry.coclass_desc;
  return nullptr;
}

std::vector<std::string> find_component_libraries() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path dir = program.parent_path();
  std::vector<std::string> found;
  for (const fs::path& candidate : {dir / "Tavrelle.so", (dir / ".." / "lib" / "tavrelle" / "Tavrelle.so").lexically_normal()})
    if (fs::is_regular_file(candidate, ec)) found.push_back(candidate.string());
  return found;
}

const std::vector<std::string>& libraries_beside_program() {
  static const std::vector<std::string> found = find_component_libraries();  // the program does not move
  return found;
}

// The class object that makes `prog_id`'s objects: from the registry, else from the component
// libraries. Throws AutomationError.
ComPtr<IClassFactory> find_class_factory(StringView prog_id, const ObjectSources& sources, const RegistryData& registry) {
  std::shared_ptr<Module> module;
  Guid clsid{};
  const std::string name = utf8(prog_id);
  if (auto registered = name.empty() ? std::nullopt : registered_class(name, registry)) {
    module = Module::load(registered->first);
    clsid = registered->second;
  } else {
    const std::vector<std::string>& libraries =
        sources.component_libraries.empty() ? libraries_beside_program() : sources.component_libraries;
    for (const std::string& path : libraries) {
      std::shared_ptr<Module> candidate = load_library(path);
      if (const CoclassDesc* c = find_class(*candidate, prog_id)) {
        module = std::move(candidate);
        clsid = c->clsid;
        break;
      }
    }
    if (!module) throw AutomationError(REGDB_E_CLASSNOTREG);
  }
  void* factory = nullptr;
  if (const HResult hr = module->get_class_object(clsid, IID_IClassFactory, &factory); failed(hr))
    throw AutomationError(hr);
  return ComPtr<IClassFactory>::adopt(static_cast<IClassFactory*>(factory));
}

// Each thread keeps the class objects it found, by registry file, component libraries and ProgID
// (case-blind), for as long as the registry file keeps the stamp it had: a page that creates an
// object pays one stat, not a registry lookup and a library search. Libraries are never unloaded,
// so a class object stays good.
struct KnownClass {
  RegistryStamp registry;
  ComPtr<IClassFactory> factory;
};

std::string known_class_key(StringView prog_id, const std::string& registry_path, const ObjectSources& sources) {
  std::string key = registry_path;
  for (const std::string& library : sources.component_libraries) (key += '\n') += library;
  key += '\0';
  for (char16_t c : prog_id) {
    const char16_t folded = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
    key += static_cast<char>(folded & 0xFF);
    if (folded > 0xFF) key += static_cast<char>(folded >> 8);
  }
  return key;
}

}  // namespace

std::vector<std::string> default_component_libraries() { return libraries_beside_program(); }

ComPtr<IDispatch> create_own_object(StringView prog_id) {
  if (names_equal(prog_id, kDictionaryProgId)) return internal::new_dictionary();
  if (names_equal(prog_id, kFileSystemProgId)) return internal::new_file_system_object();
  return nullptr;
}

ComPtr<IDispatch> create_host_object(StringView prog_id, const ObjectSources& sources) {
  if (ComPtr<IDispatch> own = create_own_object(prog_id)) return own;
  const std::string registry_path = sources.registry_path.empty() ? Registry::default_path() : sources.registry_path;
  const RegistryStamp stamp = stamp_of(registry_path);
  thread_local std::unordered_map<std::string, KnownClass> known;
  const std::string key = known_class_key(prog_id, registry_path, sources);
  auto it = known.find(key);
  if (it == known.end() || !(it->second.registry == stamp)) {
    ComPtr<IClassFactory> factory = find_class_factory(prog_id, sources, *registry_content(registry_path, stamp));
    it = known.insert_or_assign(key, KnownClass{stamp, std::move(factory)}).first;
  }
  void* object = nullptr;
  if (const HResult hr = it->second.factory->CreateInstance(nullptr, IID_IDispatch, &object); failed(hr))
    throw AutomationError(hr);
  return ComPtr<IDispatch>::adopt(static_cast<IDispatch*>(object));
}

}  // namespace tavrelle::host
