// Placeholder: members not written yet.
#include "date/nelvo_date.h"

namespace tavrelle::component {

HResult NelvoDate::GetServerGMTOffset(std::int16_t* result) { return E_NOTIMPL; }
HResult NelvoDate::GetServerTimeZone(String* result) { return E_NOTIMPL; }
HResult NelvoDate::GetGMTHour(std::int16_t* result) { return E_NOTIMPL; }
HResult NelvoDate::GetGMTDate(double* result) { return E_NOTIMPL; }
HResult NelvoDate::GetGMTOffset(Variant* vDate, std::int32_t* result) { return E_NOTIMPL; }

}  // namespace tavrelle::component
