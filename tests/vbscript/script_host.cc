#include "script_host.h"

#include <gtest/gtest.h>

#include "host/vbscript/errors.h"

#include "platform/automation/late_bound.h"
#include "platform/services/server_locale.h"

namespace tavrelle::vbscript::testing {
namespace {

const String kHostNames[] = {u"Response", u"Request", u"Server"};

class TestHost final : public ScriptHost {
 public:
  TestHost(host::InMemoryPage& page, const TestLimits& limits, const NamedObjects& objects)
      : page_(page), limits_(limits), objects_(objects), deadline_(std::chrono::steady_clock::now() + limits.time) {}

  IDispatch* host_object(std::size_t index) override {
    switch (index) {
      case 0: return page_.response();
      case 1: return page_.request();
      case 2: return page_.server();
      default: return objects_.at(index - 3).second.get();
    }
  }
  void write_literal(std::size_t) override {}
  void write_value(Variant value) override {
    Variant arg[1] = {std::move(value)};
    call_method(page_.response(), u"Write", arg);
  }
  void check_limits() override {
    if (page_.response_state().ended) throw ScriptStopped{S_OK, {}, {}};
    if (std::chrono::steady_clock::now() > deadline_) throw ScriptStopped{hresult(0x80004004), u"Page host", u"timed out"};
    if (page_.written().size() > limits_.max_output) throw ScriptStopped{hresult(0x8007000E), u"Page host", u"too large"};
  }
  ComPtr<IDispatch> create_object(StringView progid) override { return page_.create_object(progid); }
  const Locale& locale() override { return *locale_; }
  void set_locale(const Locale& l) override { locale_ = &l; }

 private:
  host::InMemoryPage& page_;
  const TestLimits& limits_;
  const NamedObjects& objects_;
  std::chrono::steady_clock::time_point deadline_;
  const Locale* locale_ = &Locale::built_in_en_us();
};

}  // namespace

ScriptResult run(std::u16string_view source, host::PageRequest request, const TestLimits& limits,
                 const NamedObjects& objects) {
  ScopedLocale locale(Locale::built_in_en_us());
  ScriptResult out;
  std::vector<String> names(std::begin(kHostNames), std::end(kHostNames));
  for (const auto& [name, obj] : objects) names.push_back(name);
  std::unique_ptr<CompiledProgram> program;
  try {
    program = compile_program(source, names);
  } catch (const SyntaxError& e) {
    out.syntax = e;
    return out;
  }
  host::InMemoryPage page(std::move(request));
  TestHost host(page, limits, objects);
  out.failure = run_program(*program, host, limits.run);
  page.end_page();
  out.output = page.written();
  return out;
}

ScriptResult run_script(std::u16string_view source, host::PageRequest request, const TestLimits& limits) {
  return run(source, std::move(request), limits, {});
}

ScriptResult run_script_with(std::u16string_view source, const NamedObjects& objects, host::PageRequest request) {
  return run(source, std::move(request), {}, objects);
}

void expect_output(const std::vector<OutputCase>& cases, const NamedObjects& objects) {
  for (const OutputCase& c : cases) {
    const ScriptResult r = run_script_with(utf16(c.source), objects);
    if (r.syntax) {
      ADD_FAILURE() << c.what << ": compile error " << r.syntax->code << " on line " << r.syntax->line;
      continue;
    }
    if (r.failure) {
      ADD_FAILURE() << c.what << ": run-time error " << hresult_text(r.failure->number) << " "
                    << utf8(r.failure->description) << " on line " << r.failure->line;
      continue;
    }
    EXPECT_EQ(utf8(r.output), c.want) << c.what;
  }
}

void expect_compile_errors(const std::vector<CompileErrorCase>& cases) {
  for (const CompileErrorCase& c : cases) {
    const ScriptResult r = run_script(std::string(c.source));
    if (!r.syntax) {
      ADD_FAILURE() << c.what << ": compiled";
      continue;
    }
    EXPECT_EQ(r.syntax->code, c.code) << c.what;
    EXPECT_EQ(r.syntax->line, c.line) << c.what;
  }
}

void expect_run_errors(const std::vector<RunErrorCase>& cases, const NamedObjects& objects) {
  for (const RunErrorCase& c : cases) {
    const ScriptResult r = run_script_with(utf16(c.source), objects);
    if (r.syntax) {
      ADD_FAILURE() << c.what << ": compile error " << r.syntax->code << " on line " << r.syntax->line;
      continue;
    }
    if (!r.failure) {
      ADD_FAILURE() << c.what << ": ran to its end, writing " << utf8(r.output);
      continue;
    }
    EXPECT_EQ(r.failure->number, vbs_error(c.code)) << c.what << ": " << utf8(r.failure->description);
    if (c.description) {
      EXPECT_EQ(utf8(r.failure->description), c.description) << c.what;
    }
    EXPECT_EQ(r.failure->line, c.line) << c.what;
  }
}

}  // namespace tavrelle::vbscript::testing
