// NelvoCalendar: member table, settings and the page binding. The page itself is written by
// CalendarPage (page_frame.cc, month_grid.cc).
#include "calendar/nelvo_calendar.h"

#include "calendar/captions.h"
#include "component/live_objects.h"
#include "component/type_library.h"
#include "platform/automation/late_bound.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::calendar {

using component::_NelvoCalendar;
namespace live_objects = component::live_objects;

void reset_styles(CalendarSettings& settings) {
  settings.header_style = kDefaultHeaderStyle;
  settings.week_day_style = kDefaultWeekDayStyle;
  settings.select_day_style = kDefaultSelectDayStyle;
  settings.system_day_style = kDefaultSystemDayStyle;
  settings.standard_day_style = kDefaultDayStyle;
  settings.special_day_style = kDefaultDayStyle;
  settings.days_off_style = kDefaultDayStyle;
  settings.style.clear();
}

NelvoCalendar* NelvoCalendar::create() { return new NelvoCalendar(); }
NelvoCalendar::NelvoCalendar() { live_objects::object_created(); }
NelvoCalendar::~NelvoCalendar() { live_objects::object_destroyed(); }
const InterfaceDesc& NelvoCalendar::interface_desc() { return component::nelvo_calendar_interface(); }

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

KeyedCollection NelvoCalendar::create_collection() {
  static const Variant kProgId = Variant::string(u"Scripting.Dictionary");
  IDispatch* server = server_.get();
  return KeyedCollection(object_of(invoke(server, create_object_.id(server), kMethod, sole_argument(kProgId))));
}

HResult NelvoCalendar::OnStartPage(IDispatch* PassedScriptingContext) {
  return catch_at_boundary([&] {
    IDispatch* context = PassedScriptingContext;
    ComPtr<IDispatch> request = object_of(get_property(context, u"Request"));
    ComPtr<IDispatch> response = object_of(get_property(context, u"Response"));
    ComPtr<IDispatch> server = object_of(get_property(context, u"Server"));
    request_ = RequestLink(std::move(request));
    writer_ = PageWriter(std::move(response));
    server_ = std::move(server);
    create_object_ = BoundMember(u"CreateObject");

    // A second page start replaces the collections; the old ones stay until the new set is complete.
    CalendarCollections fresh;
    fresh.special_days = create_collection();
    fresh.colors = create_collection();
    fresh.captions = CaptionTable(create_collection());
    fresh.day_off = create_collection();
    fresh.week_day_off = create_collection();
    fresh.month_off = create_collection();
    fresh.date_off = create_collection();
    fresh.date_memo = create_collection();
    fresh.captions.load(settings_.language);
    for (std::int16_t column = 1; column <= 7; ++column)
      fresh.special_days.add(Variant::i2(column), Variant::boolean(false));
    reset_styles(settings_);
    static const auto colours = string_variant_pairs(kDefaultColours, &NamedText::name, &NamedText::text);
    for (const auto& name_and_text : colours) fresh.colors.add(name_and_text);
    collections_ = std::move(fresh);
  });
}

HResult NelvoCalendar::OnEndPage(Variant* result) {
  return catch_at_boundary([&] {
    request_ = RequestLink();
    writer_ = PageWriter();
    server_ = nullptr;
    *result = Variant();
  });
}

HResult NelvoCalendar::ShowCalendar() {
  return catch_at_boundary([&] { CalendarPage(settings_, collections_, request_, writer_).write(); });
}

HResult NelvoCalendar::put_DateIn(const Variant& value) {
  return catch_at_boundary([&] {
    if (is_date(value)) settings_.date_in = Variant::date(to_date(value));
  });
}

HResult NelvoCalendar::put_Language(const String& value) {
  return catch_at_boundary([&] {
    settings_.language = value;
    collections_.captions.load(settings_.language);
  });
}

HResult NelvoCalendar::get_collection(const KeyedCollection& collection, Variant* result) {
  return catch_at_boundary([&] { *result = Variant::object(collection.object()); });
}

template <class T>
HResult NelvoCalendar::put_setting(T CalendarSettings::*setting, const T& value) {
  return catch_at_boundary([&] { settings_.*setting = value; });
}

HResult NelvoCalendar::get_SpecialDays(Variant* result) { return get_collection(collections_.special_days, result); }
HResult NelvoCalendar::get_Colors(Variant* result) { return get_collection(collections_.colors, result); }
HResult NelvoCalendar::get_DayOff(Variant* result) { return get_collection(collections_.day_off, result); }
HResult NelvoCalendar::get_WeekDayOff(Variant* result) { return get_collection(collections_.week_day_off, result); }
HResult NelvoCalendar::get_MonthOff(Variant* result) { return get_collection(collections_.month_off, result); }
HResult NelvoCalendar::get_DateOff(Variant* result) { return get_collection(collections_.date_off, result); }
HResult NelvoCalendar::get_DateMemo(Variant* result) { return get_collection(collections_.date_memo, result); }

HResult NelvoCalendar::put_JSEventHandler(const String& value) { return put_setting(&CalendarSettings::js_event_handler, value); }
HResult NelvoCalendar::put_Confirm(bool value) { return put_setting(&CalendarSettings::confirm, value); }
HResult NelvoCalendar::put_BorderSize(std::int16_t value) { return put_setting(&CalendarSettings::border_size, value); }
HResult NelvoCalendar::put_HeaderFontSize(std::int16_t value) { return put_setting(&CalendarSettings::header_font_size, value); }
HResult NelvoCalendar::put_DayFontSize(std::int16_t value) { return put_setting(&CalendarSettings::day_font_size, value); }
HResult NelvoCalendar::put_NumFontSize(std::int16_t value) { return put_setting(&CalendarSettings::num_font_size, value); }
HResult NelvoCalendar::put_HeaderFontName(const String& value) { return put_setting(&CalendarSettings::header_font_name, value); }
HResult NelvoCalendar::put_NumFontName(const String& value) { return put_setting(&CalendarSettings::num_font_name, value); }
HResult NelvoCalendar::put_DayFontName(const String& value) { return put_setting(&CalendarSettings::day_font_name, value); }
HResult NelvoCalendar::put_HeaderStyle(const String& value) { return put_setting(&CalendarSettings::header_style, value); }
HResult NelvoCalendar::put_WeekDayStyle(const String& value) { return put_setting(&CalendarSettings::week_day_style, value); }
HResult NelvoCalendar::put_StandardDayStyle(const String& value) { return put_setting(&CalendarSettings::standard_day_style, value); }
HResult NelvoCalendar::put_SpecialDayStyle(const String& value) { return put_setting(&CalendarSettings::special_day_style, value); }
HResult NelvoCalendar::put_DaysOffStyle(const String& value) { return put_setting(&CalendarSettings::days_off_style, value); }
HResult NelvoCalendar::put_SystemDayStyle(const String& value) { return put_setting(&CalendarSettings::system_day_style, value); }
HResult NelvoCalendar::put_SelectDayStyle(const String& value) { return put_setting(&CalendarSettings::select_day_style, value); }
HResult NelvoCalendar::put_Style(const String& value) { return put_setting(&CalendarSettings::style, value); }
HResult NelvoCalendar::put_Size(std::int16_t value) { return put_setting(&CalendarSettings::size, value); }
HResult NelvoCalendar::put_CloseButton(bool value) { return put_setting(&CalendarSettings::close_button, value); }
HResult NelvoCalendar::put_AutoClose(bool value) { return put_setting(&CalendarSettings::auto_close, value); }
HResult NelvoCalendar::put_PrevYearButtonImage(const String& value) { return put_setting(&CalendarSettings::prev_year_button_image, value); }
HResult NelvoCalendar::put_PrevMonthButtonImage(const String& value) { return put_setting(&CalendarSettings::prev_month_button_image, value); }
HResult NelvoCalendar::put_NextMonthButtonImage(const String& value) { return put_setting(&CalendarSettings::next_month_button_image, value); }
HResult NelvoCalendar::put_NextYearButtonImage(const String& value) { return put_setting(&CalendarSettings::next_year_button_image, value); }
HResult NelvoCalendar::put_SystemDateImage(const String& value) { return put_setting(&CalendarSettings::system_date_image, value); }
HResult NelvoCalendar::put_SelectedDateImage(const String& value) { return put_setting(&CalendarSettings::selected_date_image, value); }
HResult NelvoCalendar::put_MemoImage(const String& value) { return put_setting(&CalendarSettings::memo_image, value); }
HResult NelvoCalendar::put_FirstDayOfWeek(std::int16_t value) { return put_setting(&CalendarSettings::first_day_of_week, value); }

}  // namespace tavrelle::calendar
