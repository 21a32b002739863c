#include "date/nelvo_date.h"

#include "component/live_objects.h"
#include "component/type_library.h"
#include "platform/automation/late_bound.h"

namespace tavrelle::date {

using component::_NelvoDate;
namespace live_objects = component::live_objects;

NelvoDate* NelvoDate::create() { return new NelvoDate(); }

NelvoDate::NelvoDate() : version_(u"TAVRELLE V3.0") { live_objects::object_created(); }
NelvoDate::~NelvoDate() { live_objects::object_destroyed(); }

const InterfaceDesc& NelvoDate::interface_desc() { return component::nelvo_date_interface(); }

std::span<const Thunk> NelvoDate::thunks() {
  static constexpr Thunk kThunks[] = {
      thunk_of<&_NelvoDate::OnStartPage>,
      thunk_of<&_NelvoDate::OnEndPage>,
      thunk_of<&_NelvoDate::get_Version>,
      thunk_of<&_NelvoDate::StrToDateTime>,
      thunk_of<&_NelvoDate::FormatDateTime>,
      thunk_of<&_NelvoDate::GetDayNameFromDate>,
      thunk_of<&_NelvoDate::GetDayNameFromNumber>,
      thunk_of<&_NelvoDate::GetMonthNameFromDate>,
      thunk_of<&_NelvoDate::GetMonthNameFromNumber>,
      thunk_of<&_NelvoDate::GetWeekNumber>,
      thunk_of<&_NelvoDate::SecondsTo>,
      thunk_of<&_NelvoDate::GetRemainTime>,
      thunk_of<&_NelvoDate::GetElapsedTime>,
      thunk_of<&_NelvoDate::GetServerGMTOffset>,
      thunk_of<&_NelvoDate::GetServerTimeZone>,
      thunk_of<&_NelvoDate::GetGMTHour>,
      thunk_of<&_NelvoDate::GetGMTDate>,
      thunk_of<&_NelvoDate::DateTimeToGMT>,
      thunk_of<&_NelvoDate::GMTToDateTime>,
      thunk_of<&_NelvoDate::GetGMTOffset>,
      thunk_of<&_NelvoDate::DateTimeToSQL>,
      thunk_of<&_NelvoDate::GetSQLComp>,
      thunk_of<&_NelvoDate::GenJsCheckDate>,
      thunk_of<&_NelvoDate::GenJsStrToStrDate>,
  };
  static_assert(std::size(kThunks) == 24);
  return kThunks;
}

HResult NelvoDate::get_Version(String* result) {
  return catch_at_boundary([&] { *result = version_; });
}

HResult NelvoDate::OnStartPage(IDispatch* PassedScriptingContext) {
  return catch_at_boundary([&] {
    scripting_context_ = ComPtr<IDispatch>(PassedScriptingContext);
    Variant response = get_property(scripting_context_.get(), u"Response");
    if (!response.is_object()) throw AutomationError::type_mismatch();
    response_ = response.object_ref();
  });
}

HResult NelvoDate::OnEndPage() {
  return catch_at_boundary([&] {
    scripting_context_ = nullptr;
    response_ = nullptr;
  });
}

}  // namespace tavrelle::date
