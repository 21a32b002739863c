// GenJsCheckDate: the client-side check functions jsCheckDate and jsCheckDateFormat, each with its
// own copies of the support functions it calls.
#include "date/client_script_writer.h"
#include "date/nelvo_date.h"
#include "platform/automation/error.h"

namespace tavrelle::date {
namespace {

using namespace client_scripts;

void GenJsCheckDateFormat(ScriptWriter& out) {
  GenJsTestCeil(out, u"jsCheckDateFormat");
  GenJsStringReplace(out, u"jsCheckDateFormat");
  out.write(kCheckDateFormatScript);
}

}  // namespace

HResult NelvoDate::GenJsCheckDate() {
  return catch_at_boundary([&] {
    ScriptWriter out(response());
    GenJsStringReplace(out, u"jsCheckDate");
    GenJsCheckDateFormat(out);
    out.write(kCheckDateScript);
  });
}

}  // namespace tavrelle::date
