// Placeholder: members not written yet.
#include "date/nelvo_date.h"

namespace tavrelle::component {

HResult NelvoDate::StrToDateTime(String* sDate, double* result) { return E_NOTIMPL; }
HResult NelvoDate::FormatDateTime(Variant* vDate, String* sFormat, String* result) { return E_NOTIMPL; }
HResult NelvoDate::GetDayNameFromDate(Variant* vDate, String* result) { return E_NOTIMPL; }
HResult NelvoDate::GetDayNameFromNumber(std::int16_t* iNDay, String* result) { return E_NOTIMPL; }
HResult NelvoDate::GetMonthNameFromDate(Variant* vDate, String* result) { return E_NOTIMPL; }
HResult NelvoDate::GetMonthNameFromNumber(std::int16_t* iMonth, String* result) { return E_NOTIMPL; }
HResult NelvoDate::GetWeekNumber(Variant* vDate, std::int16_t* result) { return E_NOTIMPL; }

}  // namespace tavrelle::component
