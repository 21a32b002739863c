#pragma once
// How the page host creates objects by ProgID, shared by Server.CreateObject, the command line and
// the web server:
//   1. the host's own classes ("Scripting.Dictionary", "Scripting.FileSystemObject");
//   2. a ProgID registered in the registry file (registry.h): the library it names, by class id;
//   3. otherwise the component libraries beside the program: the first that carries a class with
//      this ProgID in the type library of its ModuleResources.
// ProgIDs compare case-blind.
#include <string>
#include <vector>

#include "platform/automation/dispatch.h"

namespace tavrelle::host {

struct ObjectSources {
  // The registry file; empty for the default place (TAVRELLE_REGISTRY, ...).
  std::string registry_path;
  // Component libraries tried when a ProgID is not registered; default_component_libraries() when
  // left empty.
  std::vector<std::string> component_libraries;
};

// <program dir>/Tavrelle.so (the build tree) and <program dir>/../lib/tavrelle/Tavrelle.so (after
// install), those that exist.
std::vector<std::string> default_component_libraries();

// A new object of one of the host's own classes (1. above), which have no page hooks; null for
// any other ProgID.
ComPtr<IDispatch> create_own_object(StringView prog_id);

// Throws AutomationError: REGDB_E_CLASSNOTREG ("Invalid class string") when no source knows the
// ProgID, or the loader's and the class factory's own errors.
ComPtr<IDispatch> create_host_object(StringView prog_id, const ObjectSources& sources = {});

}  // namespace tavrelle::host
