#include "host/objects/object_factory.h"

#include <filesystem>
#include <stdexcept>

#include "host/objects/internal/page_objects.h"
#include "platform/automation/error.h"
#include "platform/automation/module.h"
#include "platform/automation/registry.h"

namespace tavrelle::host {
namespace {

constexpr std::string_view kDictionaryProgId = "Scripting.Dictionary";

bool is_registered(const std::string& prog_id, const std::string& registry_path) {
  try {
    const Registry registry(registry_path.empty() ? Registry::default_path() : registry_path);
    return registry.read().get("HKEY_CLASSES_ROOT\\" + prog_id + "\\CLSID").has_value();
  } catch (const std::runtime_error& e) {
    throw AutomationError(E_FAIL, u"", utf16(std::string("cannot read the registry: ") + e.what()));
  }
}

// The class of `prog_id` in the library's own type library, if it has one.
const CoclassDesc* find_class(const Module& module, StringView prog_id) {
  const ModuleResources* resources = module.resources();
  if (!resources || !resources->type_library) return nullptr;
  for (const TypeEntry& entry : resources->type_library->types)
    if (entry.kind == TypeKind::Coclass && names_equal(prog_id, entry.coclass_desc->prog_id)) return entry.coclass_desc;
  return nullptr;
}

}  // namespace

std::vector<std::string> default_component_libraries() {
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

ComPtr<IDispatch> create_host_object(StringView prog_id, const ObjectSources& sources) {
  if (names_equal(prog_id, kDictionaryProgId)) return internal::new_dictionary();
  const std::string name = utf8(prog_id);
  if (!name.empty() && is_registered(name, sources.registry_path)) return create_object(prog_id, sources.registry_path);
  const std::vector<std::string> libraries =
      sources.component_libraries.empty() ? default_component_libraries() : sources.component_libraries;
  for (const std::string& path : libraries) {
    const std::shared_ptr<Module> module = Module::load(path);
    if (const CoclassDesc* c = find_class(*module, prog_id)) return module->create(c->clsid);
  }
  throw AutomationError(REGDB_E_CLASSNOTREG);
}

}  // namespace tavrelle::host
