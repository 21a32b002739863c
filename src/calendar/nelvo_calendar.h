#pragma once
// NelvoCalendar: the date-picker pop-up page. The object keeps its settings, the page's request,
// response and server objects between the page-start and page-end hooks, and eight keyed
// collections of the host from the page start until it is destroyed.
#include <span>

#include "calendar/calendar_page.h"
#include "calendar/calendar_settings.h"
#include "calendar/host_links.h"
#include "component/interfaces.h"
#include "platform/binding/invoke.h"

namespace tavrelle::calendar {

class NelvoCalendar final : public DispatchObject<NelvoCalendar, component::_NelvoCalendar> {
 public:
  // A new object with the initial settings, unbound. The caller owns the one reference.
  static NelvoCalendar* create();

  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult OnStartPage(IDispatch* PassedScriptingContext) override;
  HResult OnEndPage(Variant* result) override;
  HResult ShowCalendar() override;
  HResult put_DateIn(const Variant& value) override;
  HResult put_JSEventHandler(const String& value) override;
  HResult put_Language(const String& value) override;
  HResult get_SpecialDays(Variant* result) override;
  HResult get_Colors(Variant* result) override;
  HResult put_Confirm(bool value) override;
  HResult put_BorderSize(std::int16_t value) override;
  HResult put_HeaderFontSize(std::int16_t value) override;
  HResult put_DayFontSize(std::int16_t value) override;
  HResult put_NumFontSize(std::int16_t value) override;
  HResult put_HeaderFontName(const String& value) override;
  HResult put_NumFontName(const String& value) override;
  HResult put_DayFontName(const String& value) override;
  HResult put_HeaderStyle(const String& value) override;
  HResult put_WeekDayStyle(const String& value) override;
  HResult put_StandardDayStyle(const String& value) override;
  HResult put_SpecialDayStyle(const String& value) override;
  HResult put_DaysOffStyle(const String& value) override;
  HResult put_SystemDayStyle(const String& value) override;
  HResult put_SelectDayStyle(const String& value) override;
  HResult put_Style(const String& value) override;
  HResult put_Size(std::int16_t value) override;
  HResult put_CloseButton(bool value) override;
  HResult put_AutoClose(bool value) override;
  HResult put_PrevYearButtonImage(const String& value) override;
  HResult put_PrevMonthButtonImage(const String& value) override;
  HResult put_NextMonthButtonImage(const String& value) override;
  HResult put_NextYearButtonImage(const String& value) override;
  HResult put_SystemDateImage(const String& value) override;
  HResult put_SelectedDateImage(const String& value) override;
  HResult put_MemoImage(const String& value) override;
  HResult put_FirstDayOfWeek(std::int16_t value) override;
  HResult get_DayOff(Variant* result) override;
  HResult get_WeekDayOff(Variant* result) override;
  HResult get_MonthOff(Variant* result) override;
  HResult get_DateOff(Variant* result) override;
  HResult get_DateMemo(Variant* result) override;

 private:
  NelvoCalendar();
  ~NelvoCalendar() override;
  friend class DispatchObject<NelvoCalendar, component::_NelvoCalendar>;

  KeyedCollection create_collection();
  static HResult get_collection(const KeyedCollection& collection, Variant* result);
  template <class T>
  HResult put_setting(T CalendarSettings::*setting, const T& value);

  CalendarSettings settings_;
  CalendarCollections collections_;  // created by OnStartPage
  RequestLink request_;
  PageWriter writer_;
  ComPtr<IDispatch> server_;
  BoundMember create_object_{u"CreateObject"};
};

}  // namespace tavrelle::calendar
