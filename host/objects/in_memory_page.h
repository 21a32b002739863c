#pragma once
// An in-memory page: the scripting context, request, response and server objects of one page, with
// request values and server variables given and the response collected. It serves the tests and the
// command line, as the web server's pages do with real requests.
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/dispatch.h"

namespace tavrelle::host {

struct PageRequest {
  std::vector<std::pair<String, String>> form;              // posted fields, in order
  std::vector<std::pair<String, String>> query;             // query-string fields, in order
  std::vector<std::pair<String, String>> server_variables;  // "SCRIPT_NAME", "HTTP_USER_AGENT", ...
};

class InMemoryPage {
 public:
  explicit InMemoryPage(PageRequest request = {});
  ~InMemoryPage();
  InMemoryPage(const InMemoryPage&) = delete;
  InMemoryPage& operator=(const InMemoryPage&) = delete;

  // The context handed to OnStartPage; its Response, Request and Server properties give the objects.
  IDispatch* scripting_context() const;
  IDispatch* response() const;
  IDispatch* request() const;
  IDispatch* server() const;

  // Everything written through Response.Write, in call order, and the number of Write calls.
  const String& written() const;
  std::size_t write_count() const;
  void clear_written();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace tavrelle::host
