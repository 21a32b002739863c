// Placeholder: members not written yet.
#include "date/nelvo_date.h"

namespace tavrelle::component {

HResult NelvoDate::DateTimeToGMT(Variant* vDate, String* sFormat, String* result) { return E_NOTIMPL; }
HResult NelvoDate::GMTToDateTime(String* sDate, double* result) { return E_NOTIMPL; }

}  // namespace tavrelle::component
