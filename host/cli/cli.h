#pragma once
// The tavrelle command line. Each command takes its own arguments (after the command word), writes
// its output to `out` and its messages to `err`, and returns the exit status:
//   0 done, 1 the operation failed (a raised error, a library that cannot be loaded), 2 usage error.
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrelle {
class Module;
}

namespace tavrelle::host::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// A command line that cannot be run as written; its message is short and says what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole program: the command word, then its arguments.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

int run_register(const std::vector<std::string>& args, bool unregister, std::ostream& out, std::ostream& err);
int run_typelib(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int run_call(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Loads the component library at `path`; on failure reports why on `err` and returns null.
std::shared_ptr<Module> load_library(const std::string& path, std::ostream& err);

// The help texts.
extern const char* const kProgramHelp;
extern const char* const kCallHelp;

}  // namespace tavrelle::host::cli
