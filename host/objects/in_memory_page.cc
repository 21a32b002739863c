#include "host/objects/in_memory_page.h"

#include <memory>

#include "host/objects/internal/page_objects.h"
#include "platform/automation/error.h"
#include "platform/automation/late_bound.h"

namespace tavrelle::host {

struct InMemoryPage::Impl {
  std::shared_ptr<ResponseState> response_state = std::make_shared<ResponseState>();
  std::shared_ptr<internal::ServerState> server_state = std::make_shared<internal::ServerState>();
  ComPtr<IDispatch> request;
  ComPtr<IDispatch> response;
  ComPtr<IDispatch> server;
  ComPtr<IDispatch> context;
};

InMemoryPage::InMemoryPage(PageRequest request, PageSettings settings) : impl_(new Impl) {
  auto shared_request = std::make_shared<const PageRequest>(std::move(request));
  impl_->server_state->settings = std::move(settings);
  impl_->server_state->request = shared_request;
  impl_->server_state->response = impl_->response_state;
  impl_->request = internal::new_request(shared_request);
  impl_->response = internal::new_response(impl_->response_state);
  impl_->server = internal::new_server(impl_->server_state);
  impl_->context = internal::new_scripting_context(impl_->request, impl_->response, impl_->server);
  impl_->server_state->scripting_context = impl_->context.get();
}

InMemoryPage::~InMemoryPage() {
  try {
    end_page();
  } catch (const AutomationError&) {
    // The page is gone: nobody is left to hear of a failing OnEndPage.
  }
  // A server object that outlives the page creates unbound objects from now on.
  impl_->server_state->scripting_context = nullptr;
  delete impl_;
}

IDispatch* InMemoryPage::scripting_context() const { return impl_->context.get(); }
IDispatch* InMemoryPage::response() const { return impl_->response.get(); }
IDispatch* InMemoryPage::request() const { return impl_->request.get(); }
IDispatch* InMemoryPage::server() const { return impl_->server.get(); }

const String& InMemoryPage::written() const { return impl_->response_state->body; }
std::size_t InMemoryPage::write_count() const { return impl_->response_state->write_count; }
void InMemoryPage::clear_written() {
  impl_->response_state->body.clear();
  impl_->response_state->write_count = 0;
}
const ResponseState& InMemoryPage::response_state() const { return *impl_->response_state; }
ResponseState& InMemoryPage::response_state() { return *impl_->response_state; }
PageRunnerHooks& InMemoryPage::runner_hooks() { return impl_->server_state->runner; }

ComPtr<IDispatch> InMemoryPage::create_object(StringView prog_id) {
  return internal::create_page_object(*impl_->server_state, prog_id);
}

void InMemoryPage::end_page() {
  std::optional<AutomationError> first_failure;
  // Taken out first: an OnEndPage may create objects, which wait for the next call.
  std::vector<ComPtr<IDispatch>> bound = std::move(impl_->server_state->bound_objects);
  impl_->server_state->bound_objects.clear();
  for (ComPtr<IDispatch>& object : bound) {
    try {
      call_method(object.get(), u"OnEndPage");
    } catch (const AutomationError& e) {
      if (!first_failure) first_failure = e;
    }
    object = nullptr;
  }
  if (first_failure) throw *first_failure;
}

}  // namespace tavrelle::host
