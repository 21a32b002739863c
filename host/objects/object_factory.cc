#include "host/objects/object_factory.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

#include "host/objects/internal/page_objects.h"
#include "platform/automation/error.h"
#include "platform/automation/module.h"
#include "platform/automation/registry.h"

namespace tavrelle::host {
namespace {

constexpr std::string_view kDictionaryProgId = "Scripting.Dictionary";

// Pages create objects on every request: the registry file is parsed again only when its stamp (one
// stat: inode, size, modification time) changed; an absent file reads as empty until it appears.
std::shared_ptr<const RegistryData> registry_content(const std::string& path) {
  struct Stamp {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const Stamp& o) const {
      return present == o.present && device == o.device && inode == o.inode && size == o.size &&
             modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
  };
  struct Cached {
    Stamp stamp;
    std::shared_ptr<const RegistryData> data;
  };
  static std::mutex mutex;
  static auto* cache = new std::map<std::string, Cached>();  // never destroyed: pages may run at exit

  Stamp now;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) now = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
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

bool is_registered(const std::string& prog_id, const std::string& registry_path) {
  const auto data = registry_content(registry_path.empty() ? Registry::default_path() : registry_path);
  return data->get("HKEY_CLASSES_ROOT\\" + prog_id + "\\CLSID").has_value();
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

}  // namespace

std::vector<std::string> default_component_libraries() { return libraries_beside_program(); }

ComPtr<IDispatch> create_host_object(StringView prog_id, const ObjectSources& sources) {
  if (names_equal(prog_id, kDictionaryProgId)) return internal::new_dictionary();
  const std::string name = utf8(prog_id);
  if (!name.empty() && is_registered(name, sources.registry_path)) return create_object(prog_id, sources.registry_path);
  const std::vector<std::string>& libraries =
      sources.component_libraries.empty() ? libraries_beside_program() : sources.component_libraries;
  for (const std::string& path : libraries) {
    const std::shared_ptr<Module> module = load_library(path);
    if (const CoclassDesc* c = find_class(*module, prog_id)) return module->create(c->clsid);
  }
  throw AutomationError(REGDB_E_CLASSNOTREG);
}

}  // namespace tavrelle::host
