#pragma once
// global.asa at the site root: the site's event procedures, in <SCRIPT LANGUAGE="..." RUNAT="Server">
// blocks (the language may be left out: the site's default). Application_OnStart runs before the
// first page of the application, Session_OnStart before the first page of each session (with the
// page's objects), Session_OnEnd when a session is abandoned or its time runs out. Blocks without
// RUNAT="Server", <OBJECT> tags and text outside the blocks are not run. A server <OBJECT> makes no
// object (StaticObjects stays empty): one in Application scope would be shared by every worker
// thread at once, and one in Session scope could not travel with its session to another host. Each
// is named in the log when the file is read, so that a page's error on its name has a reason.
//
// Each block becomes a program of its own: its text, then the language's call of the event's
// procedure when the block defines it (ScriptLanguage::call_procedure). The file is read again when
// it changes; a site without one runs no events.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/pages/page_compiler.h"
#include "host/pages/script_language.h"

namespace tavrelle::pages {

inline constexpr std::string_view kApplicationOnStart = "Application_OnStart";
inline constexpr std::string_view kSessionOnStart = "Session_OnStart";
inline constexpr std::string_view kSessionOnEnd = "Session_OnEnd";

struct ServerScriptBlock {
  const ScriptLanguage* language = nullptr;
  std::string code;
  int first_line = 1;  // the line of global.asa the code starts on
};

// The server blocks of global.asa's text. Throws PageSyntaxError for a block that is not closed, a
// language no language answers to, or one that cannot run event procedures.
std::vector<ServerScriptBlock> parse_global_asa(std::string_view text, const std::string& virtual_path,
                                                const ScriptLanguages& languages);

// The <OBJECT RUNAT="Server"> tags of global.asa's text, each as "line N: ID x" for the log.
std::vector<std::string> server_objects_of_global_asa(std::string_view text);

class GlobalAsa {
 public:
  // `log` gets a line for each server <OBJECT> each time the file is read.
  GlobalAsa(std::filesystem::path site_root, std::shared_ptr<const ScriptLanguages> languages,
            std::function<void(const std::string&)> log = {});

  // Runs `event` in every block that defines it, in file order; the first failure ends it. A
  // global.asa that cannot be read as such fails every event with the reason.
  std::optional<ScriptFailure> run_event(std::string_view event, const PageScope& scope, const PageLimits& limits);

 private:
  using Programs = std::map<std::string, std::vector<std::shared_ptr<const CompiledPage>>, std::less<>>;
  std::shared_ptr<const Programs> programs(std::optional<ScriptFailure>& failure);

  std::filesystem::path file_;
  std::shared_ptr<const ScriptLanguages> languages_;
  std::function<void(const std::string&)> log_;
  std::shared_mutex mutex_;
  FileStamp stamp_;
  std::shared_ptr<const Programs> programs_;
  std::optional<ScriptFailure> failure_;
};

}  // namespace tavrelle::pages
