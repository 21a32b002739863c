#include "host/state/value_encoding.h"

#include <cstring>

#include "platform/automation/error.h"
#include "platform/automation/safe_array.h"

namespace tavrelle::state {
namespace {

constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kSessionVersion = 2;
// Arrays may hold arrays; deeper than this a record is taken for damaged.
constexpr int kDeepestNesting = 16;

class Writer {
 public:
  std::string out;

  void byte(std::uint8_t b) { out.push_back(static_cast<char>(b)); }
  // Least significant byte first, added at once.
  template <class Int>
  void integer(Int v) {
    using U = std::make_unsigned_t<Int>;
    U u = static_cast<U>(v);
    char bytes[sizeof(Int)];
    for (std::size_t i = 0; i < sizeof(Int); ++i, u = static_cast<U>(u >> 8)) bytes[i] = static_cast<char>(u & 0xFF);
    out.append(bytes, sizeof bytes);
  }
  template <class Float>
  void real(Float v) {
    using U = std::conditional_t<sizeof(Float) == 4, std::uint32_t, std::uint64_t>;
    U bits;
    std::memcpy(&bits, &v, sizeof bits);
    integer(bits);
  }
  void text(StringView s) {
    integer(static_cast<std::uint32_t>(s.size()));
    std::size_t at = out.size();
    out.resize(at + 2 * s.size());
    for (char16_t c : s) {
      out[at++] = static_cast<char>(c & 0xFF);
      out[at++] = static_cast<char>(c >> 8);
    }
  }
  void value(const Variant& v) {
    if (v.is_array()) {
      const SafeArray& a = v.as_array();
      byte('a');
      byte(static_cast<std::uint8_t>(a.dimensions()));
      for (const ArrayBound& b : a.bounds()) integer(b.lower), integer(b.count);
      for (const Variant& e : a.elements()) value(e.value());
      return;
    }
    switch (v.type()) {
      case VarType::Empty: byte('E'); break;
      case VarType::Null: byte('N'); break;
      case VarType::UI1: byte('y'), byte(v.as_ui1()); break;
      case VarType::I2: byte('h'), integer(v.as_i2()); break;
      case VarType::I4: byte('i'), integer(v.as_i4()); break;
      case VarType::R4: byte('f'), real(v.as_r4()); break;
      case VarType::R8: byte('d'), real(v.as_r8()); break;
      case VarType::Date: byte('t'), real(v.as_date()); break;
      case VarType::Bool: byte('b'), byte(v.as_bool() ? 1 : 0); break;
      case VarType::Currency: byte('c'), integer(v.as_currency()); break;
      case VarType::String: byte('s'), text(v.as_string()); break;
      case VarType::Dispatch:
        throw AutomationError(DISP_E_TYPEMISMATCH, u"Session state",
                              u"An object cannot be kept in session or application state; keep its values instead");
      default:
        throw AutomationError(DISP_E_TYPEMISMATCH, u"Session state",
                              u"A value of this type cannot be kept in session or application state");
    }
  }
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  bool done() const { return at_ == in_.size(); }
  std::uint8_t byte() {
    need(1);
    return static_cast<std::uint8_t>(in_[at_++]);
  }
  template <class Int>
  Int integer() {
    using U = std::make_unsigned_t<Int>;
    need(sizeof(Int));
    U u = 0;
    for (std::size_t i = 0; i < sizeof(Int); ++i) u |= static_cast<U>(static_cast<U>(static_cast<std::uint8_t>(in_[at_ + i])) << (8 * i));
    at_ += sizeof(Int);
    return static_cast<Int>(u);
  }
  template <class Float>
  Float real() {
    using U = std::conditional_t<sizeof(Float) == 4, std::uint32_t, std::uint64_t>;
    const U bits = integer<U>();
    Float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  String text() {
    const std::uint32_t units = integer<std::uint32_t>();
    need(std::size_t{units} * 2);
    String s(units, u'\0');
    for (char16_t& c : s) c = static_cast<char16_t>(integer<std::uint16_t>());
    return s;
  }
  Variant value(int depth = 0) {
    switch (byte()) {
      case 'E': return Variant();
      case 'N': return Variant::null();
      case 'y': return Variant::ui1(byte());
      case 'h': return Variant::i2(integer<std::int16_t>());
      case 'i': return Variant::i4(integer<std::int32_t>());
      case 'f': return Variant::r4(real<float>());
      case 'd': return Variant::r8(real<double>());
      case 't': return Variant::date(real<double>());
      case 'b': return Variant::boolean(byte() != 0);
      case 's': return Variant::string(text());
      case 'c': return Variant::currency(integer<std::int64_t>());
      case 'a': return array(depth);
      default: throw BadRecord("a value of unknown type");
    }
  }
  Variant array(int depth) {
    if (depth >= kDeepestNesting) throw BadRecord("arrays nested too deep");
    const std::uint8_t dims = byte();
    if (dims == 0 || dims > SafeArray::kMaxDimensions) throw BadRecord("an array of no or too many dimensions");
    std::vector<ArrayBound> bounds(dims);
    std::uint64_t elements = 1;
    for (ArrayBound& b : bounds) {
      b.lower = integer<std::int32_t>();
      b.count = integer<std::uint32_t>();
      elements *= b.count;
      // Every element takes a byte at least: a count past the bytes left is a damaged record.
      if (elements > in_.size() - at_) throw BadRecord("an array larger than its record");
    }
    SafeArray a(std::move(bounds));
    for (Variant& e : a.elements()) e = value(depth + 1);
    return Variant::array(std::move(a));
  }
  // The record's version, from 1 to `latest`.
  std::uint8_t header(char a, char b, std::uint8_t latest = kVersion) {
    if (byte() != static_cast<std::uint8_t>(a) || byte() != static_cast<std::uint8_t>(b))
      throw BadRecord("not a record of this kind");
    const std::uint8_t version = byte();
    if (version < 1 || version > latest) throw BadRecord("a record of another version");
    return version;
  }

 private:
  void need(std::size_t n) const {
    if (in_.size() - at_ < n) throw BadRecord("the record is cut short");
  }
  std::string_view in_;
  std::size_t at_ = 0;
};

}  // namespace

std::string encode_value(const Variant& value) {
  Writer w;
  w.byte('T'), w.byte('V'), w.byte(kVersion);
  w.value(value.value());
  return std::move(w.out);
}

std::string encode_session(const SessionRecord& session) {
  Writer w;
  w.byte('T'), w.byte('S'), w.byte(kSessionVersion);
  w.integer(session.timeout_minutes);
  w.integer(session.lcid);
  w.integer(session.code_page);
  w.integer(session.number);
  w.integer(static_cast<std::uint32_t>(session.values.size()));
  for (const auto& [name, value] : session.values) {
    w.text(name);
    w.value(value.value());
  }
  return std::move(w.out);
}

std::string encode_named_value(StringView name, const Variant& value) {
  Writer w;
  w.byte('T'), w.byte('A'), w.byte(kVersion);
  w.text(name);
  w.value(value.value());
  return std::move(w.out);
}

std::pair<String, Variant> decode_named_value(std::string_view record) {
  Reader r(record);
  r.header('T', 'A');
  String name = r.text();
  Variant v = r.value();
  if (!r.done()) throw BadRecord("bytes after the value");
  return {std::move(name), std::move(v)};
}

Variant decode_value(std::string_view record) {
  Reader r(record);
  r.header('T', 'V');
  Variant v = r.value();
  if (!r.done()) throw BadRecord("bytes after the value");
  return v;
}

SessionRecord decode_session(std::string_view record) {
  Reader r(record);
  const std::uint8_t version = r.header('T', 'S', kSessionVersion);
  SessionRecord s;
  s.timeout_minutes = r.integer<std::int32_t>();
  s.lcid = r.integer<std::int32_t>();
  s.code_page = r.integer<std::int32_t>();
  if (version >= 2) s.number = r.integer<std::int32_t>();
  const std::uint32_t count = r.integer<std::uint32_t>();
  for (std::uint32_t i = 0; i < count; ++i) {
    String name = r.text();
    s.values.emplace_back(std::move(name), r.value());
  }
  if (!r.done()) throw BadRecord("bytes after the last value");
  return s;
}

}  // namespace tavrelle::state
