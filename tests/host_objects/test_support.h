#pragma once
// Small helpers of the host tests: a temporary registry file and late-bound calls that report the
// error of a failed call.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/automation/error.h"
#include "platform/automation/late_bound.h"

namespace tavrelle::host::testing {

// Points TAVRELLE_REGISTRY at an empty file of its own for the scope's lifetime.
class TemporaryRegistry {
 public:
  TemporaryRegistry() {
    char pattern[] = "/tmp/tavrelle-registry-XXXXXX";
    dir_ = mkdtemp(pattern);
    path_ = dir_ + "/registry.reg";
    if (const char* old = getenv("TAVRELLE_REGISTRY")) previous_ = old;
    setenv("TAVRELLE_REGISTRY", path_.c_str(), 1);
  }
  ~TemporaryRegistry() {
    if (previous_) {
      setenv("TAVRELLE_REGISTRY", previous_->c_str(), 1);
    } else {
      unsetenv("TAVRELLE_REGISTRY");
    }
    std::filesystem::remove_all(dir_);
  }
  const std::string& path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
  std::optional<std::string> previous_;
};

// The error a call raises; fails the test when it raises none.
template <class F>
AutomationError error_of(F&& call) {
  try {
    call();
  } catch (const AutomationError& e) {
    return e;
  }
  ADD_FAILURE() << "the call raised no error";
  return AutomationError(S_OK, u"", u"");
}

inline ::testing::AssertionResult same_value(const Variant& actual, const Variant& expected) {
  if (actual.same_as(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got type " << var_type_name(actual.type()) << ", expected type "
                                       << var_type_name(expected.type());
}

}  // namespace tavrelle::host::testing
