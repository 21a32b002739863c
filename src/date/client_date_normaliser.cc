// GenJsStrToStrDate: the client-side normaliser jsStrToStrDate with its own copy of the text-replace
// function, named apart from the copies that GenJsCheckDate writes.
#include "date/client_script_writer.h"
#include "date/nelvo_date.h"
#include "platform/automation/error.h"

namespace tavrelle::date {

HResult NelvoDate::GenJsStrToStrDate() {
  return catch_at_boundary([&] {
    client_scripts::ScriptWriter out(response());
    client_scripts::GenJsStringReplace(out, u"jsStrToStrDate");
    out.write(client_scripts::kStrToStrDateScript);
  });
}

}  // namespace tavrelle::date
