// Any source text as a VBScript program: compiling it gives a program or a syntax error with its line,
// and running what compiles ends (normally, with a run-time error, or stopped by a limit) without
// crashing, hanging or leaking.
#include <cstdint>
#include <cstdlib>

#include "host/vbscript/interpreter.h"
#include "platform/automation/error.h"

using namespace tavrelle;

namespace {

// Pages get no objects here: the program runs on the language and its library alone, and a run is
// stopped after a bounded amount of work.
class Host final : public vbscript::ScriptHost {
 public:
  ComPtr<IDispatch> create_object(StringView) override { throw AutomationError(REGDB_E_CLASSNOTREG); }
  const Locale& locale() override { return *locale_; }
  void set_locale(const Locale& l) override { locale_ = &l; }
  IDispatch* host_object(std::size_t) override { std::abort(); }
  void write_literal(std::size_t) override {}
  void write_value(Variant) override {}
  void check_limits() override {
    if (++checks_ > 64) throw vbscript::ScriptStopped{hresult(0x80004004), u"fuzz", u"stopped"};
  }

 private:
  const Locale* locale_ = &Locale::built_in_en_us();
  int checks_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  String source;
  source.reserve(size);
  for (std::size_t i = 0; i < size; ++i) source += static_cast<char16_t>(data[i]);
  std::unique_ptr<vbscript::CompiledProgram> program;
  try {
    program = vbscript::compile_program(source, {});
  } catch (const vbscript::SyntaxError& e) {
    if (e.line < 1) std::abort();
    return 0;
  }
  Host host;
  vbscript::RunLimits limits;
  limits.max_call_depth = 64;
  limits.max_memory_bytes = std::size_t{16} << 20;
  try {
    (void)vbscript::run_program(*program, host, limits);
  } catch (const vbscript::ScriptStopped&) {
  }
  return 0;
}
