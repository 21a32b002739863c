#pragma once
// Members that call another member of the same object go through the object's own interface, as a
// script would; a failure comes back as a result code with the thread's error information, which
// is raised again unchanged.
#include "platform/automation/error.h"

namespace tavrelle::date {

inline void raise_if_failed(HResult hr) {
  if (succeeded(hr)) return;
  std::optional<ErrorInfo> info = take_error_info();
  if (!info) throw AutomationError(hr);
  throw AutomationError(hr, std::move(info->source), std::move(info->description));
}

}  // namespace tavrelle::date
