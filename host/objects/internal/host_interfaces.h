#pragma once
// The dual interfaces of the page-host objects. Each object is a DispatchObject over one of these,
// described by a member table in its own source file; functions follow that table's order.
#include <cstdint>
#include <span>

#include "platform/binding/invoke.h"
#include "platform/automation/type_info.h"

namespace tavrelle::host::internal {

// Interface ids of the host objects; fixed once chosen.
inline constexpr Guid IID_IScriptingContext{0xBBAAEA6A, 0x889A, 0x4308, {0xA2, 0x82, 0xD3, 0x86, 0xBE, 0xB6, 0xB7, 0x0B}};
inline constexpr Guid IID_IResponse{0x3D85E61E, 0x50E6, 0x4AED, {0x8E, 0xCF, 0x1C, 0x2E, 0x24, 0x5C, 0x73, 0x75}};
inline constexpr Guid IID_IRequest{0x87783B75, 0xAB6E, 0x43B8, {0xA6, 0xBB, 0x6C, 0xFC, 0xBC, 0x5C, 0xBC, 0xFC}};
inline constexpr Guid IID_IRequestCollection{0x270DC531, 0x3A7A, 0x425E, {0x99, 0xEC, 0xCF, 0xC0, 0xFB, 0xCB, 0x89, 0x53}};
inline constexpr Guid IID_IFieldValues{0xC401EB84, 0x15D2, 0x40E2, {0x81, 0x39, 0xA7, 0x3F, 0x07, 0xBE, 0xC6, 0x24}};
inline constexpr Guid IID_IServer{0x9E5F13DD, 0x16AE, 0x48C5, {0x9B, 0xBF, 0xA7, 0x51, 0x9D, 0x86, 0x75, 0x9A}};
inline constexpr Guid IID_IRequestCookie{0x5B0E7C21, 0x8F3A, 0x4D6E, {0x9C, 0x17, 0x2A, 0x64, 0xE1, 0x3B, 0x70, 0xD5}};
inline constexpr Guid IID_IResponseCookie{0x0C93A4F8, 0x61D2, 0x4B7A, {0xA5, 0x3E, 0x8D, 0x12, 0xF0, 0x6C, 0x29, 0xB4}};
inline constexpr Guid IID_IResponseCookies{0x4A1F9C62, 0xD03B, 0x4E85, {0xB7, 0x29, 0x6E, 0x0D, 0x8A, 0x53, 0xF4, 0x1C}};
inline constexpr Guid IID_IPageError{0x7E41D0A3, 0x2C5B, 0x4F19, {0x8A, 0x6D, 0xB3, 0x07, 0x5E, 0x92, 0xC1, 0x4F}};
inline constexpr Guid IID_IDictionary{0xDB685AB0, 0xB97F, 0x45A4, {0x9A, 0x45, 0xBE, 0xA0, 0x80, 0xFF, 0x9E, 0x66}};

// Type flags of the host interfaces.
inline constexpr std::uint16_t kHostInterfaceFlags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;

class IScriptingContext : public IDispatch {
 public:
  virtual HResult get_Request(Variant* result) = 0;
  virtual HResult get_Response(Variant* result) = 0;
  virtual HResult get_Server(Variant* result) = 0;

 protected:
  ~IScriptingContext() = default;
};

class IResponse : public IDispatch {
 public:
  virtual HResult Write(const Variant& text) = 0;
  virtual HResult get_ContentType(String* result) = 0;
  virtual HResult put_ContentType(const String& value) = 0;
  virtual HResult get_Status(String* result) = 0;
  virtual HResult put_Status(const String& value) = 0;
  virtual HResult AddHeader(const String& name, const String& value) = 0;
  virtual HResult Redirect(const String& url) = 0;
  virtual HResult Clear() = 0;
  virtual HResult End() = 0;
  virtual HResult get_Cookies(const Variant& name, Variant* result) = 0;
  virtual HResult put_Cookies(const String& name, const Variant& value) = 0;
  virtual HResult get_Buffer(Variant* result) = 0;
  virtual HResult put_Buffer(bool buffer) = 0;
  virtual HResult Flush() = 0;
  virtual HResult get_Charset(String* result) = 0;
  virtual HResult put_Charset(const String& charset) = 0;
  virtual HResult get_CodePage(std::int32_t* result) = 0;
  virtual HResult put_CodePage(std::int32_t code_page) = 0;
  virtual HResult get_LCID(std::int32_t* result) = 0;
  virtual HResult put_LCID(std::int32_t lcid) = 0;
  virtual HResult get_Expires(Variant* result) = 0;
  virtual HResult put_Expires(std::int32_t minutes) = 0;
  virtual HResult get_ExpiresAbsolute(Variant* result) = 0;
  virtual HResult put_ExpiresAbsolute(const Variant& date) = 0;
  virtual HResult get_CacheControl(String* result) = 0;
  virtual HResult put_CacheControl(const String& value) = 0;
  virtual HResult BinaryWrite(const Variant& data) = 0;
  virtual HResult get_IsClientConnected(Variant* result) = 0;
  virtual HResult AppendToLog(const String& text) = 0;
  virtual HResult PICS(const String& label) = 0;

 protected:
  ~IResponse() = default;
};

class IRequest : public IDispatch {
 public:
  virtual HResult get_Item(const Variant& name, Variant* result) = 0;
  virtual HResult get_Form(const Variant& name, Variant* result) = 0;
  virtual HResult get_QueryString(const Variant& name, Variant* result) = 0;
  virtual HResult get_ServerVariables(const Variant& name, Variant* result) = 0;
  virtual HResult get_Cookies(const Variant& name, Variant* result) = 0;
  virtual HResult get_ClientCertificate(const Variant& name, Variant* result) = 0;
  virtual HResult get_TotalBytes(std::int32_t* result) = 0;
  virtual HResult BinaryRead(Variant* count, Variant* result) = 0;

 protected:
  ~IRequest() = default;
};

// Request.Form, Request.QueryString, Request.ServerVariables and Request.Cookies read without a name.
class IRequestCollection : public IDispatch {
 public:
  virtual HResult get_Item(const Variant& key, Variant* result) = 0;
  virtual HResult get_Count(std::int32_t* result) = 0;
  virtual HResult get_Key(const Variant& index, Variant* result) = 0;
  virtual HResult get__NewEnum(Variant* result) = 0;

 protected:
  ~IRequestCollection() = default;
};

// Request.Form("name") and Request.QueryString("name") of a field given several times: its values.
class IFieldValues : public IDispatch {
 public:
  virtual HResult get_Item(const Variant& index, Variant* result) = 0;
  virtual HResult get_Count(std::int32_t* result) = 0;
  virtual HResult get__NewEnum(Variant* result) = 0;

 protected:
  ~IFieldValues() = default;
};

// Request.Cookies("name"): the value, or one key of it.
class IRequestCookie : public IDispatch {
 public:
  virtual HResult get_Item(const Variant& key, Variant* result) = 0;
  virtual HResult get_HasKeys(Variant* result) = 0;
  virtual HResult get_Count(std::int32_t* result) = 0;
  virtual HResult get_Key(const Variant& index, Variant* result) = 0;
  virtual HResult get__NewEnum(Variant* result) = 0;

 protected:
  ~IRequestCookie() = default;
};

// Response.Cookies("name"): what the Set-Cookie field carries.
class IResponseCookie : public IDispatch {
 public:
  virtual HResult put_Item(const Variant& key, const Variant& value) = 0;
  virtual HResult get_HasKeys(Variant* result) = 0;
  virtual HResult put_Expires(const Variant& date) = 0;
  virtual HResult put_Domain(const String& domain) = 0;
  virtual HResult put_Path(const String& path) = 0;
  virtual HResult put_Secure(bool secure) = 0;
  virtual HResult put_HttpOnly(bool http_only) = 0;
  virtual HResult get__NewEnum(Variant* result) = 0;

 protected:
  ~IResponseCookie() = default;
};

// Response.Cookies read without a name: Item(name) is that cookie, and `Cookies(name) = value` (in
// JScript `Response.Cookies(name, value)`) sets its value.
class IResponseCookies : public IDispatch {
 public:
  virtual HResult get_Item(const Variant& key, Variant* result) = 0;
  virtual HResult put_Item(const Variant& key, const Variant& value) = 0;
  virtual HResult get_Count(std::int32_t* result) = 0;
  virtual HResult get_Key(const Variant& index, Variant* result) = 0;
  virtual HResult get__NewEnum(Variant* result) = 0;

 protected:
  ~IResponseCookies() = default;
};

class IServer : public IDispatch {
 public:
  virtual HResult CreateObject(const String& prog_id, Variant* result) = 0;
  virtual HResult HTMLEncode(const Variant& text, String* result) = 0;
  virtual HResult URLEncode(const Variant& text, String* result) = 0;
  virtual HResult MapPath(const String& path, String* result) = 0;
  virtual HResult URLPathEncode(const Variant& text, String* result) = 0;
  virtual HResult get_ScriptTimeout(std::int32_t* result) = 0;
  virtual HResult put_ScriptTimeout(std::int32_t seconds) = 0;
  virtual HResult Execute(const String& path) = 0;
  virtual HResult Transfer(const String& path) = 0;
  virtual HResult GetLastError(Variant* result) = 0;

 protected:
  ~IServer() = default;
};

// Server.GetLastError's object.
class IPageError : public IDispatch {
 public:
  virtual HResult get_ASPCode(String* result) = 0;
  virtual HResult get_Number(std::int32_t* result) = 0;
  virtual HResult get_Category(String* result) = 0;
  virtual HResult get_File(String* result) = 0;
  virtual HResult get_Line(std::int32_t* result) = 0;
  virtual HResult get_Column(std::int32_t* result) = 0;
  virtual HResult get_Description(String* result) = 0;
  virtual HResult get_ASPDescription(String* result) = 0;
  virtual HResult get_Source(String* result) = 0;

 protected:
  ~IPageError() = default;
};

class IDictionary : public IDispatch {
 public:
  virtual HResult put_Item(const Variant& key, const Variant& item) = 0;
  virtual HResult get_Item(const Variant& key, Variant* result) = 0;
  virtual HResult Add(const Variant& key, const Variant& item) = 0;
  virtual HResult get_Count(std::int32_t* result) = 0;
  virtual HResult Exists(const Variant& key, Variant* result) = 0;
  virtual HResult Items(Variant* result) = 0;
  virtual HResult put_Key(const Variant& key, const Variant& new_key) = 0;
  virtual HResult Keys(Variant* result) = 0;
  virtual HResult Remove(const Variant& key) = 0;
  virtual HResult RemoveAll() = 0;
  virtual HResult put_CompareMode(std::int32_t mode) = 0;
  virtual HResult get_CompareMode(std::int32_t* result) = 0;
  virtual HResult get__NewEnum(Variant* result) = 0;

 protected:
  ~IDictionary() = default;
};

// A DispatchObject whose property gets may also be called: page scripts read `dict(7)` and
// `Request("name")` with the syntax of a call.
template <class Derived, class Interface>
class HostObject : public DispatchObject<Derived, Interface> {
 public:
  HResult Invoke(DispId id, std::uint16_t flags, std::span<Variant> args, Variant* result, ExceptionInfo* excep,
                 std::uint32_t* arg_err) override {
    if (flags & kMethod) flags |= kPropertyGet;
    return DispatchObject<Derived, Interface>::Invoke(id, flags, args, result, excep, arg_err);
  }
};

}  // namespace tavrelle::host::internal
