#pragma once
// Constructors of the page-host objects, for the page and the object factory. Everything else about
// them is reached through their dispatch interfaces.
#include <memory>
#include <string>
#include <vector>

#include "host/objects/in_memory_page.h"
#include "platform/automation/dispatch.h"

namespace tavrelle::host::internal {

// "Scripting.Dictionary": a new, empty keyed collection.
ComPtr<IDispatch> new_dictionary();

// The response writes into `state`, which the page reads back.
ComPtr<IDispatch> new_response(std::shared_ptr<ResponseState> state);

ComPtr<IDispatch> new_request(std::shared_ptr<const PageRequest> request);

// The values of a request field, in the order they came: Item(i) for i from 1 to Count, and the
// default member without an index, the values joined by ", " (Empty when there is none).
ComPtr<IDispatch> new_field_values(std::vector<String> values);

// What the server object shares with its page: the settings, the request and response, the context handed to objects it creates
// (null once the page is gone) and those objects, for OnEndPage.
struct ServerState {
  PageSettings settings;
  std::shared_ptr<const PageRequest> request;
  // The page's response, whose code page the encodings write in; null: UTF-8.
  std::shared_ptr<const ResponseState> response;
  IDispatch* scripting_context = nullptr;  // owned by the page
  std::vector<ComPtr<IDispatch>> bound_objects;
  PageRunnerHooks runner;
};
ComPtr<IDispatch> new_server(std::shared_ptr<ServerState> state);

// Server.CreateObject: creates by ProgID and binds the object to the page (OnStartPage).
ComPtr<IDispatch> create_page_object(ServerState& state, StringView prog_id);

// Server.GetLastError's object: the failure `details` describe; the default, no error.
ComPtr<IDispatch> new_page_error(PageErrorDetails details = {});

ComPtr<IDispatch> new_scripting_context(ComPtr<IDispatch> request, ComPtr<IDispatch> response,
                                        ComPtr<IDispatch> server);

}  // namespace tavrelle::host::internal
