#pragma once
// Result codes of the automation runtime, with the numbers page scripts know them by.
#include <cstdint>
#include <string>

#include "platform/export.h"

namespace tavrelle {

using HResult = std::int32_t;

constexpr bool succeeded(HResult hr) { return hr >= 0; }
constexpr bool failed(HResult hr) { return hr < 0; }

constexpr HResult hresult(std::uint32_t bits) { return static_cast<HResult>(bits); }

inline constexpr HResult S_OK = 0;
inline constexpr HResult S_FALSE = 1;
inline constexpr HResult E_NOTIMPL = hresult(0x80004001);
inline constexpr HResult E_NOINTERFACE = hresult(0x80004002);
inline constexpr HResult E_POINTER = hresult(0x80004003);
inline constexpr HResult E_FAIL = hresult(0x80004005);
inline constexpr HResult E_UNEXPECTED = hresult(0x8000FFFF);
inline constexpr HResult E_OUTOFMEMORY = hresult(0x8007000E);
inline constexpr HResult E_INVALIDARG = hresult(0x80070057);
inline constexpr HResult E_ACCESSDENIED = hresult(0x80070005);
inline constexpr HResult CLASS_E_NOAGGREGATION = hresult(0x80040110);
inline constexpr HResult CLASS_E_CLASSNOTAVAILABLE = hresult(0x80040111);
inline constexpr HResult REGDB_E_CLASSNOTREG = hresult(0x80040154);
inline constexpr HResult SELFREG_E_CLASS = hresult(0x80040201);
inline constexpr HResult DISP_E_UNKNOWNINTERFACE = hresult(0x80020001);
inline constexpr HResult DISP_E_MEMBERNOTFOUND = hresult(0x80020003);
inline constexpr HResult DISP_E_PARAMNOTFOUND = hresult(0x80020004);
inline constexpr HResult DISP_E_TYPEMISMATCH = hresult(0x80020005);
inline constexpr HResult DISP_E_UNKNOWNNAME = hresult(0x80020006);
inline constexpr HResult DISP_E_NONAMEDARGS = hresult(0x80020007);
inline constexpr HResult DISP_E_BADVARTYPE = hresult(0x80020008);
inline constexpr HResult DISP_E_EXCEPTION = hresult(0x80020009);
inline constexpr HResult DISP_E_OVERFLOW = hresult(0x8002000A);
inline constexpr HResult DISP_E_BADINDEX = hresult(0x8002000B);
inline constexpr HResult DISP_E_BADPARAMCOUNT = hresult(0x8002000E);
inline constexpr HResult DISP_E_DIVBYZERO = hresult(0x80020012);
// Runtime errors of the scripting libraries (facility "control", 0x800A....).
inline constexpr HResult CTL_E_ILLEGALFUNCTIONCALL = hresult(0x800A0005);
inline constexpr HResult CTL_E_SUBSCRIPTOUTOFRANGE = hresult(0x800A0009);
inline constexpr HResult CTL_E_OBJECTNOTSET = hresult(0x800A005B);
inline constexpr HResult CTL_E_NOTCOLLECTION = hresult(0x800A01C3);
inline constexpr HResult CTL_E_KEYALREADYEXISTS = hresult(0x800A01C9);
inline constexpr HResult CTL_E_ELEMENTNOTFOUND = hresult(0x800A802B);

// A result code as scripts and logs show it: "0x80040001".
TAVRELLE_PLATFORM_API std::string hresult_text(HResult hr);

// The standard description of a platform result code ("Type mismatch" for DISP_E_TYPEMISMATCH, ...);
// an empty text for codes without one.
TAVRELLE_PLATFORM_API const char16_t* standard_description(HResult hr);

}  // namespace tavrelle
