#include "component/type_library.h"

#include "component/identities.h"

namespace tavrelle::component {
namespace {

using K = MemberKind;
using T = VarType;

constexpr std::uint16_t kDualFlags =
    TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;
static_assert(kDualFlags == 0x11D0);
constexpr std::uint16_t kEmptyFlags = kDualFlags & ~TYPEFLAG_FHIDDEN;
static_assert(kEmptyFlags == 0x11C0);

constexpr ParamDesc ref(std::string_view name, VarType type) { return {name, type, true}; }
constexpr ParamDesc val(std::string_view name, VarType type) { return {name, type, false}; }

// Parameter lists, named as the members' parameters.
constexpr ParamDesc kScriptingContext[] = {ref("PassedScriptingContext", T::Dispatch)};
constexpr ParamDesc kSDate[] = {ref("sDate", T::String)};
constexpr ParamDesc kVDate[] = {ref("vDate", T::Variant)};
constexpr ParamDesc kVDateFormat[] = {ref("vDate", T::Variant), ref("sFormat", T::String)};
constexpr ParamDesc kINDay[] = {ref("iNDay", T::I2)};
constexpr ParamDesc kIMonth[] = {ref("iMonth", T::I2)};
constexpr ParamDesc kSecondsTo[] = {val("iNbSeconds", T::I4),  ref("vYears", T::Variant),
                                    ref("vMonths", T::Variant), ref("vDays", T::Variant),
                                    ref("vHours", T::Variant),  ref("vMinutes", T::Variant),
                                    ref("vSeconds", T::Variant)};
constexpr ParamDesc kRemainTime[] = {val("vDate", T::Variant),   ref("vYears", T::Variant),
                                     ref("vMonths", T::Variant), ref("vDays", T::Variant),
                                     ref("vHours", T::Variant),  ref("vMinutes", T::Variant),
                                     ref("vSeconds", T::Variant)};
constexpr ParamDesc kElapsedTime[] = {val("vDateBegin", T::Variant), val("vDateEnd", T::Variant),
                                      val("vDate", T::Variant)};
constexpr ParamDesc kSqlComp[] = {ref("sField", T::String), ref("sExpr", T::String), ref("vDate1", T::Variant),
                                  {"vDate2", T::Variant, true, true, true, u""}};

constexpr FuncDesc kNelvoDateMembers[] = {
    {0x60030001, "OnStartPage", K::Method, kScriptingContext, T::Empty},
    {0x60030002, "OnEndPage", K::Method, {}, T::Empty},
    {0x68030000, "Version", K::PropertyGet, {}, T::String},
    {0x60030004, "StrToDateTime", K::Method, kSDate, T::Date},
    {0x60030005, "FormatDateTime", K::Method, kVDateFormat, T::String},
    {0x60030006, "GetDayNameFromDate", K::Method, kVDate, T::String},
    {0x60030007, "GetDayNameFromNumber", K::Method, kINDay, T::String},
    {0x60030008, "GetMonthNameFromDate", K::Method, kVDate, T::String},
    {0x60030009, "GetMonthNameFromNumber", K::Method, kIMonth, T::String},
    {0x6003000A, "GetWeekNumber", K::Method, kVDate, T::I2},
    {0x6003000B, "SecondsTo", K::Method, kSecondsTo, T::Empty},
    {0x6003000C, "GetRemainTime", K::Method, kRemainTime, T::Variant},
    {0x6003000D, "GetElapsedTime", K::Method, kElapsedTime, T::I2},
    {0x6003000E, "GetServerGMTOffset", K::Method, {}, T::I2},
    {0x6003000F, "GetServerTimeZone", K::Method, {}, T::String},
    {0x60030010, "GetGMTHour", K::Method, {}, T::I2},
    {0x60030011, "GetGMTDate", K::Method, {}, T::Date},
    {0x60030012, "DateTimeToGMT", K::Method, kVDateFormat, T::String},
    {0x60030013, "GMTToDateTime", K::Method, kSDate, T::Date},
    {0x60030017, "GetGMTOffset", K::Method, kVDate, T::I4},
    {0x60030018, "DateTimeToSQL", K::Method, kVDate, T::String},
    {0x60030019, "GetSQLComp", K::Method, kSqlComp, T::String},
    {0x6003001A, "GenJsCheckDate", K::Method, {}, T::Empty},
    {0x6003001E, "GenJsStrToStrDate", K::Method, {}, T::Empty},
};
static_assert(std::size(kNelvoDateMembers) == 24);

constexpr ParamDesc kPutVariant[] = {val("value", T::Variant)};
constexpr ParamDesc kPutString[] = {val("value", T::String)};
constexpr ParamDesc kPutBool[] = {val("value", T::Bool)};
constexpr ParamDesc kPutI2[] = {val("value", T::I2)};

constexpr FuncDesc kNelvoCalendarMembers[] = {
    {0x60030027, "OnStartPage", K::Method, kScriptingContext, T::Empty},
    {0x60030028, "OnEndPage", K::Method, {}, T::Variant},
    {0x60030029, "ShowCalendar", K::Method, {}, T::Empty},
    {0x68030024, "DateIn", K::PropertyPut, kPutVariant, T::Empty},
    {0x68030023, "JSEventHandler", K::PropertyPut, kPutString, T::Empty},
    {0x68030022, "Language", K::PropertyPut, kPutString, T::Empty},
    {0x68030021, "SpecialDays", K::PropertyGet, {}, T::Variant},
    {0x68030020, "Colors", K::PropertyGet, {}, T::Variant},
    {0x6803001F, "Confirm", K::PropertyPut, kPutBool, T::Empty},
    {0x6803001E, "BorderSize", K::PropertyPut, kPutI2, T::Empty},
    {0x6803001D, "HeaderFontSize", K::PropertyPut, kPutI2, T::Empty},
    {0x6803001C, "DayFontSize", K::PropertyPut, kPutI2, T::Empty},
    {0x6803001B, "NumFontSize", K::PropertyPut, kPutI2, T::Empty},
    {0x6803001A, "HeaderFontName", K::PropertyPut, kPutString, T::Empty},
    {0x68030019, "NumFontName", K::PropertyPut, kPutString, T::Empty},
    {0x68030018, "DayFontName", K::PropertyPut, kPutString, T::Empty},
    {0x68030017, "HeaderStyle", K::PropertyPut, kPutString, T::Empty},
    {0x68030016, "WeekDayStyle", K::PropertyPut, kPutString, T::Empty},
    {0x68030015, "StandardDayStyle", K::PropertyPut, kPutString, T::Empty},
    {0x68030014, "SpecialDayStyle", K::PropertyPut, kPutString, T::Empty},
    {0x68030013, "DaysOffStyle", K::PropertyPut, kPutString, T::Empty},
    {0x68030012, "SystemDayStyle", K::PropertyPut, kPutString, T::Empty},
    {0x68030011, "SelectDayStyle", K::PropertyPut, kPutString, T::Empty},
    {0x68030010, "Style", K::PropertyPut, kPutString, T::Empty},
    {0x6803000F, "Size", K::PropertyPut, kPutI2, T::Empty},
    {0x6803000E, "CloseButton", K::PropertyPut, kPutBool, T::Empty},
    {0x6803000D, "AutoClose", K::PropertyPut, kPutBool, T::Empty},
    {0x6803000C, "PrevYearButtonImage", K::PropertyPut, kPutString, T::Empty},
    {0x6803000B, "PrevMonthButtonImage", K::PropertyPut, kPutString, T::Empty},
    {0x6803000A, "NextMonthButtonImage", K::PropertyPut, kPutString, T::Empty},
    {0x68030009, "NextYearButtonImage", K::PropertyPut, kPutString, T::Empty},
    {0x68030008, "SystemDateImage", K::PropertyPut, kPutString, T::Empty},
    {0x68030007, "SelectedDateImage", K::PropertyPut, kPutString, T::Empty},
    {0x68030006, "MemoImage", K::PropertyPut, kPutString, T::Empty},
    {0x68030005, "FirstDayOfWeek", K::PropertyPut, kPutI2, T::Empty},
    {0x68030004, "DayOff", K::PropertyGet, {}, T::Variant},
    {0x68030003, "WeekDayOff", K::PropertyGet, {}, T::Variant},
    {0x68030002, "MonthOff", K::PropertyGet, {}, T::Variant},
    {0x68030001, "DateOff", K::PropertyGet, {}, T::Variant},
    {0x68030000, "DateMemo", K::PropertyGet, {}, T::Variant},
};
static_assert(std::size(kNelvoCalendarMembers) == 40);

constexpr InterfaceDesc kNelvoDateInterface{"_NelvoDate", IID__NelvoDate, kDualFlags, kNelvoDateMembers};
constexpr InterfaceDesc kNelvoCalendarInterface{"_NelvoCalendar", IID__NelvoCalendar, kDualFlags,
                                                kNelvoCalendarMembers};
constexpr InterfaceDesc kClsEmptyInterface{"clsEmpty", IID_clsEmpty, kEmptyFlags, {}};

constexpr CoclassDesc kNelvoDateClass{"NelvoDate", CLSID_NelvoDate, TYPEFLAG_FCANCREATE, &kNelvoDateInterface,
                                      "Tavrelle.NelvoDate"};
constexpr CoclassDesc kNelvoCalendarClass{"NelvoCalendar", CLSID_NelvoCalendar, TYPEFLAG_FCANCREATE,
                                          &kNelvoCalendarInterface, "Tavrelle.NelvoCalendar"};

constexpr TypeEntry kTypes[] = {
    {TypeKind::Interface, &kNelvoDateInterface, nullptr},
    {TypeKind::Coclass, nullptr, &kNelvoDateClass},
    {TypeKind::Interface, &kNelvoCalendarInterface, nullptr},
    {TypeKind::Coclass, nullptr, &kNelvoCalendarClass},
    {TypeKind::Interface, &kClsEmptyInterface, nullptr},
};

constexpr Guid kImports[] = {LIBID_stdole2};

constexpr TypeLibDesc kTypeLibrary{"Tavrelle", LIBID_Tavrelle, 1, 0, 0x0409, kImports, kTypes};

constexpr std::pair<std::string_view, std::string_view> kVersionStrings[] = {
    {"ProductName", "Tavrelle"},
    {"FileDescription", "Tavrelle date toolbox and calendar pop-up"},
    {"InternalName", "Tavrelle"},
    {"OriginalFilename", "Tavrelle.so"},
};

constexpr VersionInfo kVersionInfo{"3.02", "3.02", {3, 2, 0, 0}, true, kVersionStrings};

}  // namespace

const TypeLibDesc& type_library() { return kTypeLibrary; }
const InterfaceDesc& nelvo_date_interface() { return kNelvoDateInterface; }
const InterfaceDesc& nelvo_calendar_interface() { return kNelvoCalendarInterface; }
const InterfaceDesc& cls_empty_interface() { return kClsEmptyInterface; }
const CoclassDesc& nelvo_date_class() { return kNelvoDateClass; }
const CoclassDesc& nelvo_calendar_class() { return kNelvoCalendarClass; }
const VersionInfo& version_info() { return kVersionInfo; }

}  // namespace tavrelle::component
