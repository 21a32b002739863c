// Placeholder: members not written yet.
#include "date/nelvo_date.h"

namespace tavrelle::component {

HResult NelvoDate::GenJsCheckDate() { return E_NOTIMPL; }

}  // namespace tavrelle::component
