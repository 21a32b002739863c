// Placeholder: members not written yet.
#include "date/nelvo_date.h"

namespace tavrelle::component {

HResult NelvoDate::DateTimeToSQL(Variant* vDate, String* result) { return E_NOTIMPL; }
HResult NelvoDate::GetSQLComp(String* sField, String* sExpr, Variant* vDate1, Variant* vDate2, String* result) { return E_NOTIMPL; }

}  // namespace tavrelle::component
