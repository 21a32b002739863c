// Prints what a page receives when its script calls the named NelvoDate methods, in order, by name
// through IDispatch: the response body of an in-memory page, the text the browser-side tests run.
//   write_client_scripts GenJsCheckDate GenJsStrToStrDate
#include <cstdio>
#include <string>

#include "date/nelvo_date.h"
#include "host/objects/in_memory_page.h"
#include "platform/automation/late_bound.h"

int main(int argc, char** argv) {
  using namespace tavrelle;
  std::string text;
  try {
    host::InMemoryPage page;
    ComPtr<IDispatch> date = ComPtr<IDispatch>::adopt(date::NelvoDate::create());
    call_method(date.get(), u"OnStartPage", {Variant::object(page.scripting_context())});
    for (int i = 1; i < argc; ++i) call_method(date.get(), utf16(argv[i]));
    call_method(date.get(), u"OnEndPage");
    text = utf8(page.written());
  } catch (const AutomationError& e) {
    std::fprintf(stderr, "write_client_scripts: %s\n", e.what());
    return 1;
  }
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
