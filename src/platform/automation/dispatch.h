#pragma once
// Late-bound invocation: the dispatch interface, its flags and the exception report of a failed call.
#include <cstdint>
#include <span>

#include "platform/automation/unknown.h"
#include "platform/automation/variant.h"
#include "platform/export.h"

namespace tavrelle {

using DispId = std::int32_t;

inline constexpr DispId DISPID_VALUE = 0;      // the default member
inline constexpr DispId DISPID_UNKNOWN = -1;

// Invoke flags; scripts often pass Method | PropertyGet when they cannot tell which is meant.
enum InvokeFlags : std::uint16_t {
  kMethod = 1,
  kPropertyGet = 2,
  kPropertyPut = 4,
  kPropertyPutRef = 8,
};

// What a failed call reports: number, source and description. Filled when Invoke returns
// DISP_E_EXCEPTION.
struct TAVRELLE_PLATFORM_API ExceptionInfo {
  HResult scode = S_OK;
  String source;
  String description;
};

struct InterfaceDesc;

// The dispatch interface. Unlike the platform it stands for, arguments are passed in their natural
// order (first argument first) and the value of a property put is the last argument. A by-reference
// argument is a variant made with Variant::ref.
class TAVRELLE_PLATFORM_API IDispatch : public IUnknown {
 public:
  virtual HResult GetTypeInfoCount(std::uint32_t* count) = 0;
  // The type description of the object's default interface (static data, never released).
  virtual HResult GetTypeInfo(std::uint32_t index, const InterfaceDesc** out) = 0;
  // Looks a member name up, case-blind.
  virtual HResult GetIDsOfNames(StringView name, DispId* out) = 0;
  virtual HResult Invoke(DispId id, std::uint16_t flags, std::span<Variant> args, Variant* result,
                         ExceptionInfo* excep, std::uint32_t* arg_err) = 0;

 protected:
  ~IDispatch() = default;
};

}  // namespace tavrelle
