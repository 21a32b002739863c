#pragma once
// A file that stands in for the system registry. It holds keys with named string values in the text
// form of registry export files:
//
//   [HKEY_CLASSES_ROOT\Tavrelle.NelvoDate\CLSID]
//   @="{...}"
//
// "@" is a key's default value. Key paths compare case-blind, as the system registry does. Writers
// take an exclusive lock on the file and replace it atomically.
//
// The file is $TAVRELLE_REGISTRY when set, else $XDG_CONFIG_HOME/tavrelle/registry.reg, else
// ~/.config/tavrelle/registry.reg.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/export.h"

namespace tavrelle {

struct TAVRELLE_PLATFORM_API CaseBlindLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

struct TAVRELLE_PLATFORM_API RegistryData {
  // key path -> value name ("@" for the default value) -> value
  std::map<std::string, std::map<std::string, std::string, CaseBlindLess>, CaseBlindLess> keys;

  std::optional<std::string> get(const std::string& key, const std::string& name = "@") const;
  void set(const std::string& key, const std::string& name, const std::string& value);
  // Removes the key and every key below it.
  void remove_tree(const std::string& key);
  bool has_subkeys(const std::string& key) const;
};

class TAVRELLE_PLATFORM_API Registry {
 public:
  // $TAVRELLE_REGISTRY when set, else the per-user file.
  static std::string default_path();
  // $XDG_CONFIG_HOME/tavrelle/registry.reg, else ~/.config/tavrelle/registry.reg; its folder is made
  // when the file is first written.
  static std::string user_path();
  explicit Registry(std::string path = default_path());

  const std::string& path() const { return path_; }
  // The current content; an absent file reads as empty. Throws std::runtime_error on a malformed file.
  RegistryData read() const;
  // Reads, applies `edit` and writes back, under the file lock. Throws std::runtime_error.
  void update(const std::function<void(RegistryData&)>& edit) const;

  // Text form of the data, and its reading.
  static std::string serialize(const RegistryData& data);
  static RegistryData parse(const std::string& text);

 private:
  std::string path_;
};

}  // namespace tavrelle
