#pragma once
// The locale of one request: the server's until the page names another by its LCID (Session.LCID,
// Response.LCID), then that one for the rest of the request, in every page language and in the
// conversions of the page objects. It pins the locale of the thread that runs the request for as long
// as it lives; a language's own pin (VBScript's SetLocale) stays in force until its page ends.
#include <cstdint>

#include "platform/services/server_locale.h"

namespace tavrelle::pages {

class RequestLocale {
 public:
  RequestLocale() : pin_(server_locale()) {}
  RequestLocale(const RequestLocale&) = delete;
  RequestLocale& operator=(const RequestLocale&) = delete;

  // The locale of `lcid` from here on; 0 (and the system's and user's defaults, 2048 and 1024) the
  // server's own. Throws AutomationError (E_INVALIDARG) for an identifier no locale answers to.
  void set_lcid(std::int32_t lcid);

 private:
  ScopedLocale pin_;
};

}  // namespace tavrelle::pages
