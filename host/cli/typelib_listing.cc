// `tavrelle typelib LIB`: the library's type library and version data as IDL-like text.
//
//   [id(0x60030019)] HRESULT GetSQLComp([in, out] BSTR* sField, ...,
//       [in, out, optional, defaultvalue("")] VARIANT* vDate2, [out, retval] BSTR* result);
#include <cstdio>

#include "host/cli/cli.h"
#include "platform/automation/error.h"
#include "platform/automation/module.h"

namespace tavrelle::host::cli {
namespace {

std::string hex(std::uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
  return buf;
}

// "6B29FC40-CA47-1067-B31D-00DD010662DA", as IDL writes uuids.
std::string uuid(const Guid& g) {
  const std::string braced = g.to_string();
  return braced.substr(1, braced.size() - 2);
}

std::string quoted(std::string_view s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + '"';
}

const char* idl_type(VarType t) {
  switch (t) {
    case VarType::Empty: return "void";
    case VarType::Null: return "VARIANT";
    case VarType::UI1: return "unsigned char";
    case VarType::I2: return "short";
    case VarType::I4: return "long";
    case VarType::R4: return "float";
    case VarType::R8: return "double";
    case VarType::Currency: return "CURRENCY";
    case VarType::Date: return "DATE";
    case VarType::String: return "BSTR";
    case VarType::Dispatch: return "IDispatch*";
    case VarType::Bool: return "VARIANT_BOOL";
    case VarType::Variant: return "VARIANT";
    case VarType::Array:
    case VarType::ArrayOfVariant: return "SAFEARRAY(VARIANT)";
  }
  return "?";
}

std::string type_flag_names(std::uint16_t flags) {
  static constexpr std::pair<std::uint16_t, const char*> kNames[] = {
      {TYPEFLAG_FAPPOBJECT, "appobject"}, {TYPEFLAG_FCANCREATE, "cancreate"},
      {TYPEFLAG_FHIDDEN, "hidden"},       {TYPEFLAG_FDUAL, "dual"},
      {TYPEFLAG_FNONEXTENSIBLE, "nonextensible"}, {TYPEFLAG_FOLEAUTOMATION, "oleautomation"},
      {TYPEFLAG_FDISPATCHABLE, "dispatchable"},
  };
  std::string r = hex(flags, 4);
  for (const auto& [bit, name] : kNames)
    if (flags & bit) r += std::string(" ") + name;
  return r;
}

// The IDL attributes that the interface flags stand for (dispatchable has none).
std::string interface_attributes(std::uint16_t flags) {
  std::string r;
  for (const auto& [bit, name] : {std::pair{TYPEFLAG_FHIDDEN, "hidden"}, std::pair{TYPEFLAG_FDUAL, "dual"},
                                  std::pair{TYPEFLAG_FNONEXTENSIBLE, "nonextensible"},
                                  std::pair{TYPEFLAG_FOLEAUTOMATION, "oleautomation"}})
    if (flags & bit) r += std::string(",\n    ") + name;
  return r;
}

std::string parameter(const ParamDesc& p) {
  std::string attrs = p.by_ref ? "in, out" : "in";
  if (p.optional) attrs += ", optional";
  if (p.has_default) attrs += ", defaultvalue(" + quoted(utf8(p.default_text)) + ")";
  return "[" + attrs + "] " + idl_type(p.type) + (p.by_ref ? "*" : "") + " " + std::string(p.name);
}

void list_member(std::ostream& out, const FuncDesc& f) {
  out << "    [id(" << hex(static_cast<std::uint32_t>(f.id), 8) << ")";
  if (f.kind == MemberKind::PropertyGet) out << ", propget";
  if (f.kind == MemberKind::PropertyPut) out << ", propput";
  out << "] HRESULT " << f.name << "(";
  bool first = true;
  for (const ParamDesc& p : f.params) {
    out << (first ? "" : ", ") << parameter(p);
    first = false;
  }
  if (f.result != VarType::Empty) out << (first ? "" : ", ") << "[out, retval] " << idl_type(f.result) << "* result";
  out << ");\n";
}

void list_interface(std::ostream& out, const InterfaceDesc& i) {
  out << "  // type flags " << type_flag_names(i.flags) << "; " << i.members.size() << " members\n";
  out << "  [\n    uuid(" << uuid(i.iid) << ")" << interface_attributes(i.flags) << "\n  ]\n";
  out << "  interface " << i.name << " : IDispatch {\n";
  for (const FuncDesc& f : i.members) list_member(out, f);
  out << "  };\n\n";
}

void list_coclass(std::ostream& out, const CoclassDesc& c) {
  out << "  // type flags " << type_flag_names(c.flags) << "; ProgID " << quoted(c.prog_id) << "\n";
  out << "  [\n    uuid(" << uuid(c.clsid) << ")" << ((c.flags & TYPEFLAG_FCANCREATE) ? "" : ",\n    noncreatable")
      << "\n  ]\n";
  out << "  coclass " << c.name << " {\n";
  if (c.default_interface) out << "    [default] interface " << c.default_interface->name << ";\n";
  out << "  };\n\n";
}

void list_version(std::ostream& out, const VersionInfo& v) {
  out << "// Version resource\n";
  out << "//   FileVersion     " << v.file_version << "\n";
  out << "//   ProductVersion  " << v.product_version << "\n";
  out << "//   numeric         " << v.numeric[0] << '.' << v.numeric[1] << '.' << v.numeric[2] << '.' << v.numeric[3]
      << "\n";
  out << "//   OLESelfRegister " << (v.self_register ? "yes" : "no") << "\n";
  for (const auto& [name, value] : v.strings) out << "//   " << name << ": " << quoted(value) << "\n";
}

}  // namespace

int run_typelib(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << "Usage: tavrelle typelib LIB\n\nPrints the type library and version data that the component library LIB\n"
           "carries, as IDL-like text with dispatch ids, member kinds, parameters and flags.\n";
    return kExitOk;
  }
  if (args.size() != 1 || args[0].starts_with("--")) throw UsageError("typelib needs exactly one LIB");
  const std::shared_ptr<Module> module = load_library(args[0], err);
  if (!module) return kExitFailed;
  const ModuleResources* resources = module->resources();
  if (!resources || !resources->type_library) {
    err << "tavrelle: " << module->path() << " carries no type library\n";
    return kExitFailed;
  }
  const TypeLibDesc& lib = *resources->type_library;
  out << "// " << module->path() << "\n";
  list_version(out, resources->version);
  out << "\n[\n  uuid(" << uuid(lib.libid) << "),\n  version(" << lib.major << '.' << lib.minor << "),\n  lcid("
      << hex(lib.lcid, 4) << ")\n]\nlibrary " << lib.name << "\n{\n";
  for (const Guid& import : lib.imports) {
    if (import == LIBID_stdole2) {
      out << "  importlib(\"stdole2.tlb\");  // " << uuid(import) << "\n";
    } else {
      out << "  // imports " << uuid(import) << "\n";
    }
  }
  out << "\n";
  for (const TypeEntry& t : lib.types) {
    if (t.kind == TypeKind::Interface) list_interface(out, *t.interface_desc);
    if (t.kind == TypeKind::Coclass) list_coclass(out, *t.coclass_desc);
  }
  out << "};\n";
  return kExitOk;
}

}  // namespace tavrelle::host::cli
