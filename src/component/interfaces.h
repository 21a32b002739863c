#pragma once
// The dual interfaces of the two classes. Functions follow the member tables' order; each returns a
// result code and, on failure, leaves error information (source, description) for its caller.
#include <cstdint>

#include "platform/automation/dispatch.h"

namespace tavrelle::component {

class _NelvoDate : public IDispatch {
 public:
  virtual HResult OnStartPage(IDispatch* PassedScriptingContext) = 0;
  virtual HResult OnEndPage() = 0;
  virtual HResult get_Version(String* result) = 0;
  virtual HResult StrToDateTime(String* sDate, double* result) = 0;
  virtual HResult FormatDateTime(Variant* vDate, String* sFormat, String* result) = 0;
  virtual HResult GetDayNameFromDate(Variant* vDate, String* result) = 0;
  virtual HResult GetDayNameFromNumber(std::int16_t* iNDay, String* result) = 0;
  virtual HResult GetMonthNameFromDate(Variant* vDate, String* result) = 0;
  virtual HResult GetMonthNameFromNumber(std::int16_t* iMonth, String* result) = 0;
  virtual HResult GetWeekNumber(Variant* vDate, std::int16_t* result) = 0;
  virtual HResult SecondsTo(std::int32_t iNbSeconds, Variant* vYears, Variant* vMonths, Variant* vDays,
                            Variant* vHours, Variant* vMinutes, Variant* vSeconds) = 0;
  virtual HResult GetRemainTime(const Variant& vDate, Variant* vYears, Variant* vMonths, Variant* vDays,
                                Variant* vHours, Variant* vMinutes, Variant* vSeconds, Variant* result) = 0;
  virtual HResult GetElapsedTime(const Variant& vDateBegin, const Variant& vDateEnd, const Variant& vDate,
                                 std::int16_t* result) = 0;
  virtual HResult GetServerGMTOffset(std::int16_t* result) = 0;
  virtual HResult GetServerTimeZone(String* result) = 0;
  virtual HResult GetGMTHour(std::int16_t* result) = 0;
  virtual HResult GetGMTDate(double* result) = 0;
  virtual HResult DateTimeToGMT(Variant* vDate, String* sFormat, String* result) = 0;
  virtual HResult GMTToDateTime(String* sDate, double* result) = 0;
  virtual HResult GetGMTOffset(Variant* vDate, std::int32_t* result) = 0;
  virtual HResult DateTimeToSQL(Variant* vDate, String* result) = 0;
  virtual HResult GetSQLComp(String* sField, String* sExpr, Variant* vDate1, Variant* vDate2, String* result) = 0;
  virtual HResult GenJsCheckDate() = 0;
  virtual HResult GenJsStrToStrDate() = 0;

 protected:
  ~_NelvoDate() = default;
};

class _NelvoCalendar : public IDispatch {
 public:
  virtual HResult OnStartPage(IDispatch* PassedScriptingContext) = 0;
  virtual HResult OnEndPage(Variant* result) = 0;
  virtual HResult ShowCalendar() = 0;
  virtual HResult put_DateIn(const Variant& value) = 0;
  virtual HResult put_JSEventHandler(const String& value) = 0;
  virtual HResult put_Language(const String& value) = 0;
  virtual HResult get_SpecialDays(Variant* result) = 0;
  virtual HResult get_Colors(Variant* result) = 0;
  virtual HResult put_Confirm(bool value) = 0;
  virtual HResult put_BorderSize(std::int16_t value) = 0;
  virtual HResult put_HeaderFontSize(std::int16_t value) = 0;
  virtual HResult put_DayFontSize(std::int16_t value) = 0;
  virtual HResult put_NumFontSize(std::int16_t value) = 0;
  virtual HResult put_HeaderFontName(const String& value) = 0;
  virtual HResult put_NumFontName(const String& value) = 0;
  virtual HResult put_DayFontName(const String& value) = 0;
  virtual HResult put_HeaderStyle(const String& value) = 0;
  virtual HResult put_WeekDayStyle(const String& value) = 0;
  virtual HResult put_StandardDayStyle(const String& value) = 0;
  virtual HResult put_SpecialDayStyle(const String& value) = 0;
  virtual HResult put_DaysOffStyle(const String& value) = 0;
  virtual HResult put_SystemDayStyle(const String& value) = 0;
  virtual HResult put_SelectDayStyle(const String& value) = 0;
  virtual HResult put_Style(const String& value) = 0;
  virtual HResult put_Size(std::int16_t value) = 0;
  virtual HResult put_CloseButton(bool value) = 0;
  virtual HResult put_AutoClose(bool value) = 0;
  virtual HResult put_PrevYearButtonImage(const String& value) = 0;
  virtual HResult put_PrevMonthButtonImage(const String& value) = 0;
  virtual HResult put_NextMonthButtonImage(const String& value) = 0;
  virtual HResult put_NextYearButtonImage(const String& value) = 0;
  virtual HResult put_SystemDateImage(const String& value) = 0;
  virtual HResult put_SelectedDateImage(const String& value) = 0;
  virtual HResult put_MemoImage(const String& value) = 0;
  virtual HResult put_FirstDayOfWeek(std::int16_t value) = 0;
  virtual HResult get_DayOff(Variant* result) = 0;
  virtual HResult get_WeekDayOff(Variant* result) = 0;
  virtual HResult get_MonthOff(Variant* result) = 0;
  virtual HResult get_DateOff(Variant* result) = 0;
  virtual HResult get_DateMemo(Variant* result) = 0;

 protected:
  ~_NelvoCalendar() = default;
};

}  // namespace tavrelle::component
