// Placeholder: members not written yet.
#include "date/nelvo_date.h"

namespace tavrelle::component {

HResult NelvoDate::SecondsTo(std::int32_t iNbSeconds, Variant* vYears, Variant* vMonths, Variant* vDays, Variant* vHours, Variant* vMinutes, Variant* vSeconds) { return E_NOTIMPL; }
HResult NelvoDate::GetRemainTime(const Variant& vDate, Variant* vYears, Variant* vMonths, Variant* vDays, Variant* vHours, Variant* vMinutes, Variant* vSeconds, Variant* result) { return E_NOTIMPL; }
HResult NelvoDate::GetElapsedTime(const Variant& vDateBegin, const Variant& vDateEnd, const Variant& vDate, std::int16_t* result) { return E_NOTIMPL; }

}  // namespace tavrelle::component
