// Placeholder: members not written yet.
#include "calendar/nelvo_calendar.h"

#include "component/live_objects.h"
#include "component/type_library.h"

namespace tavrelle::component {

NelvoCalendar* NelvoCalendar::create() { return new NelvoCalendar(); }
NelvoCalendar::NelvoCalendar() { live_objects::object_created(); }
NelvoCalendar::~NelvoCalendar() { live_objects::object_destroyed(); }
const InterfaceDesc& NelvoCalendar::interface_desc() { return nelvo_calendar_interface(); }

std::span<const Thunk> NelvoCalendar::thunks() {
  static constexpr Thunk kThunks[] = {
      thunk_of<&_NelvoCalendar::OnStartPage>,
      thunk_of<&_NelvoCalendar::OnEndPage>,
      thunk_of<&_NelvoCalendar::ShowCalendar>,
      thunk_of<&_NelvoCalendar::put_DateIn>,
      thunk_of<&_NelvoCalendar::put_JSEventHandler>,
      thunk_of<&_NelvoCalendar::put_Language>,
      thunk_of<&_NelvoCalendar::get_SpecialDays>,
      thunk_of<&_NelvoCalendar::get_Colors>,
      thunk_of<&_NelvoCalendar::put_Confirm>,
      thunk_of<&_NelvoCalendar::put_BorderSize>,
      thunk_of<&_NelvoCalendar::put_HeaderFontSize>,
      thunk_of<&_NelvoCalendar::put_DayFontSize>,
      thunk_of<&_NelvoCalendar::put_NumFontSize>,
      thunk_of<&_NelvoCalendar::put_HeaderFontName>,
      thunk_of<&_NelvoCalendar::put_NumFontName>,
      thunk_of<&_NelvoCalendar::put_DayFontName>,
      thunk_of<&_NelvoCalendar::put_HeaderStyle>,
      thunk_of<&_NelvoCalendar::put_WeekDayStyle>,
      thunk_of<&_NelvoCalendar::put_StandardDayStyle>,
      thunk_of<&_NelvoCalendar::put_SpecialDayStyle>,
      thunk_of<&_NelvoCalendar::put_DaysOffStyle>,
      thunk_of<&_NelvoCalendar::put_SystemDayStyle>,
      thunk_of<&_NelvoCalendar::put_SelectDayStyle>,
      thunk_of<&_NelvoCalendar::put_Style>,
      thunk_of<&_NelvoCalendar::put_Size>,
      thunk_of<&_NelvoCalendar::put_CloseButton>,
      thunk_of<&_NelvoCalendar::put_AutoClose>,
      thunk_of<&_NelvoCalendar::put_PrevYearButtonImage>,
      thunk_of<&_NelvoCalendar::put_PrevMonthButtonImage>,
      thunk_of<&_NelvoCalendar::put_NextMonthButtonImage>,
      thunk_of<&_NelvoCalendar::put_NextYearButtonImage>,
      thunk_of<&_NelvoCalendar::put_SystemDateImage>,
      thunk_of<&_NelvoCalendar::put_SelectedDateImage>,
      thunk_of<&_NelvoCalendar::put_MemoImage>,
      thunk_of<&_NelvoCalendar::put_FirstDayOfWeek>,
      thunk_of<&_NelvoCalendar::get_DayOff>,
      thunk_of<&_NelvoCalendar::get_WeekDayOff>,
      thunk_of<&_NelvoCalendar::get_MonthOff>,
      thunk_of<&_NelvoCalendar::get_DateOff>,
      thunk_of<&_NelvoCalendar::get_DateMemo>,
  };
  static_assert(std::size(kThunks) == 40);
  return kThunks;
}

HResult NelvoCalendar::OnStartPage(IDispatch* PassedScriptingContext) { return E_NOTIMPL; }
HResult NelvoCalendar::OnEndPage(Variant* result) { return E_NOTIMPL; }
HResult NelvoCalendar::ShowCalendar() { return E_NOTIMPL; }
HResult NelvoCalendar::put_DateIn(const Variant& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_JSEventHandler(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_Language(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::get_SpecialDays(Variant* result) { return E_NOTIMPL; }
HResult NelvoCalendar::get_Colors(Variant* result) { return E_NOTIMPL; }
HResult NelvoCalendar::put_Confirm(bool value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_BorderSize(std::int16_t value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_HeaderFontSize(std::int16_t value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_DayFontSize(std::int16_t value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_NumFontSize(std::int16_t value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_HeaderFontName(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_NumFontName(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_DayFontName(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_HeaderStyle(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_WeekDayStyle(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_StandardDayStyle(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_SpecialDayStyle(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_DaysOffStyle(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_SystemDayStyle(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_SelectDayStyle(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_Style(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_Size(std::int16_t value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_CloseButton(bool value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_AutoClose(bool value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_PrevYearButtonImage(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_PrevMonthButtonImage(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_NextMonthButtonImage(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_NextYearButtonImage(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_SystemDateImage(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_SelectedDateImage(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_MemoImage(const String& value) { return E_NOTIMPL; }
HResult NelvoCalendar::put_FirstDayOfWeek(std::int16_t value) { return E_NOTIMPL; }
HResult NelvoCalendar::get_DayOff(Variant* result) { return E_NOTIMPL; }
HResult NelvoCalendar::get_WeekDayOff(Variant* result) { return E_NOTIMPL; }
HResult NelvoCalendar::get_MonthOff(Variant* result) { return E_NOTIMPL; }
HResult NelvoCalendar::get_DateOff(Variant* result) { return E_NOTIMPL; }
HResult NelvoCalendar::get_DateMemo(Variant* result) { return E_NOTIMPL; }

}  // namespace tavrelle::component
