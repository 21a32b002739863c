#pragma once
// The bytes a store keeps for a value and for a session. Every record starts with its format and
// version, so that a later version can still read the records this one wrote:
//
//   value record    "TV" 0x01 value
//   named value     "TA" 0x01 name:text value   (an application value with its name as first written)
//   session record  "TS" 0x02 timeout:i32 lcid:i32 code_page:i32 number:i32 count:u32 (name:text value)*count
//                   (number: the SessionID, 0 while none was given; version 0x01, still read, has none)
//   value           one tag byte, then its payload:
//                   'E' Empty, 'N' Null (none)    'h' 16-bit integer (2 bytes)   'i' 32-bit integer (4)
//                   'f' single (4, IEEE)          'd' double (8, IEEE)           't' date (8, the double)
//                   'b' Boolean (1: 0 or 1)       's' text                       'c' currency (8, scaled
//                                                                                    by 10000)
//                   'a' array: dims:u8, per dimension lower:i32 count:u32, then the elements, the
//                       first index varying fastest
//   text            units:u32 then the UTF-16 code units, 2 bytes each
// Integers are little-endian. Objects have no encoding: a store keeps values, not live objects.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/automation/dispatch.h"

namespace tavrelle::state {

// A record this version cannot read: cut short, of another format, or of a later version.
class BadRecord : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SessionRecord {
  std::int32_t timeout_minutes = 20;
  std::int32_t lcid = 0;
  std::int32_t code_page = 0;
  std::int32_t number = 0;
  std::vector<std::pair<String, Variant>> values;
};

// Throw AutomationError (type mismatch, with a description naming the type) for an object.
std::string encode_value(const Variant& value);
std::string encode_session(const SessionRecord& session);
std::string encode_named_value(StringView name, const Variant& value);
// Throw BadRecord.
Variant decode_value(std::string_view record);
SessionRecord decode_session(std::string_view record);
std::pair<String, Variant> decode_named_value(std::string_view record);

}  // namespace tavrelle::state
