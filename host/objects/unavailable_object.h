#pragma once
// An object that stands where a page object is not available to the page (Session on a page that
// declares ENABLESESSIONSTATE=False): every name is found, so that any use of the object, its
// default member included, reaches Invoke, which fails with the given number, source and
// description.
#include "platform/automation/dispatch.h"

namespace tavrelle::host {

ComPtr<IDispatch> new_unavailable_object(HResult number, String source, String description);

}  // namespace tavrelle::host
