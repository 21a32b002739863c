#pragma once
// NelvoDate: the date toolbox. The members are grouped by topic, one file each:
//   nelvo_date.cc              creation, Version, page binding
//   conversion.cc              StrToDateTime, FormatDateTime, day and month names, GetWeekNumber
//   time_spans.cc              SecondsTo, GetRemainTime, GetElapsedTime
//   sql_dates.cc               DateTimeToSQL, GetSQLComp
//   server_time_zone.cc        GetServerGMTOffset, GetServerTimeZone, GetGMTHour, GetGMTDate, GetGMTOffset
//   http_dates.cc              DateTimeToGMT, GMTToDateTime
//   client_date_check.cc       GenJsCheckDate
//   client_date_normaliser.cc  GenJsStrToStrDate
#include <span>

#include "component/interfaces.h"
#include "platform/binding/invoke.h"

namespace tavrelle::date {

class NelvoDate final : public DispatchObject<NelvoDate, component::_NelvoDate> {
 public:
  // A new object, class initialisation done, unbound. The caller owns the one reference.
  static NelvoDate* create();

  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult OnStartPage(IDispatch* PassedScriptingContext) override;
  HResult OnEndPage() override;
  HResult get_Version(String* result) override;
  HResult StrToDateTime(String* sDate, double* result) override;
  HResult FormatDateTime(Variant* vDate, String* sFormat, String* result) override;
  HResult GetDayNameFromDate(Variant* vDate, String* result) override;
  HResult GetDayNameFromNumber(std::int16_t* iNDay, String* result) override;
  HResult GetMonthNameFromDate(Variant* vDate, String* result) override;
  HResult GetMonthNameFromNumber(std::int16_t* iMonth, String* result) override;
  HResult GetWeekNumber(Variant* vDate, std::int16_t* result) override;
  HResult SecondsTo(std::int32_t iNbSeconds, Variant* vYears, Variant* vMonths, Variant* vDays, Variant* vHours,
                    Variant* vMinutes, Variant* vSeconds) override;
  HResult GetRemainTime(const Variant& vDate, Variant* vYears, Variant* vMonths, Variant* vDays, Variant* vHours,
                        Variant* vMinutes, Variant* vSeconds, Variant* result) override;
  HResult GetElapsedTime(const Variant& vDateBegin, const Variant& vDateEnd, const Variant& vDate,
                         std::int16_t* result) override;
  HResult GetServerGMTOffset(std::int16_t* result) override;
  HResult GetServerTimeZone(String* result) override;
  HResult GetGMTHour(std::int16_t* result) override;
  HResult GetGMTDate(double* result) override;
  HResult DateTimeToGMT(Variant* vDate, String* sFormat, String* result) override;
  HResult GMTToDateTime(String* sDate, double* result) override;
  HResult GetGMTOffset(Variant* vDate, std::int32_t* result) override;
  HResult DateTimeToSQL(Variant* vDate, String* result) override;
  HResult GetSQLComp(String* sField, String* sExpr, Variant* vDate1, Variant* vDate2, String* result) override;
  HResult GenJsCheckDate() override;
  HResult GenJsStrToStrDate() override;

  // The page's response object, or null when unbound (the script writers fail on it).
  IDispatch* response() const { return response_.get(); }

 private:
  NelvoDate();
  ~NelvoDate() override;
  friend class DispatchObject<NelvoDate, component::_NelvoDate>;

  String version_;
  ComPtr<IDispatch> scripting_context_;
  ComPtr<IDispatch> response_;
};

}  // namespace tavrelle::date
