#include "calendar/host_links.h"

#include "platform/services/variant_conversion.h"

namespace tavrelle::calendar {
namespace {

bool holds_true(const Variant& v) {
  if (v.type() == VarType::Bool) return v.as_bool();
  return v.is_number() && to_double(v) != 0;
}

// The text of a value a host call returned: a string is taken over, not copied; any other value is
// put through the text conversion.
String text_of_result(Variant v) {
  if (v.is_string() && !v.is_ref()) return std::move(*v.string_storage());
  return to_text(v);
}

// Request values and server variables may come back as value lists (objects whose default member
// is the text); those are read down to the text.
String text_value(Variant v) {
  while (v.is_object()) {
    IDispatch* list = v.as_object();
    if (!list) return {};
    v = invoke(list, DISPID_VALUE, kPropertyGet | kMethod, {});
  }
  return text_of_result(std::move(v));
}

}  // namespace

Variant argument_ref(const Variant& v) { return Variant::ref(const_cast<Variant&>(v.target())); }

std::span<Variant> sole_argument(const Variant& v) { return {const_cast<Variant*>(&v), 1}; }

namespace {

// The caller's variants themselves as the arguments of a host call, as sole_argument does for one.
std::span<Variant> arguments(const std::array<Variant, 2>& args) { return {const_cast<Variant*>(args.data()), 2}; }

}  // namespace

void KeyedCollection::add(const Variant& key, const Variant& item) {
  Variant args[] = {argument_ref(key), argument_ref(item)};
  invoke_without_result(object_.get(), add_.id(object_.get()), kMethod, args);
}

void KeyedCollection::add(const std::array<Variant, 2>& key_and_item) {
  invoke_without_result(object_.get(), add_.id(object_.get()), kMethod, arguments(key_and_item));
}

bool KeyedCollection::exists(const Variant& key) {
  return holds_true(invoke(object_.get(), exists_.id(object_.get()), kMethod | kPropertyGet, sole_argument(key)));
}

std::int32_t KeyedCollection::count() {
  return to_int32(invoke(object_.get(), count_.id(object_.get()), kPropertyGet | kMethod, {}));
}

Variant KeyedCollection::item(const Variant& key) {
  return invoke(object_.get(), item_.id(object_.get()), kPropertyGet | kMethod, sole_argument(key));
}

String KeyedCollection::text(const Variant& key) { return text_of_result(item(key)); }

void KeyedCollection::assign(const Variant& key, const Variant& value) {
  Variant args[] = {argument_ref(key), argument_ref(value)};
  invoke_without_result(object_.get(), item_.id(object_.get()), kPropertyPut, args);
}

void KeyedCollection::assign(const std::array<Variant, 2>& key_and_value) {
  invoke_without_result(object_.get(), item_.id(object_.get()), kPropertyPut, arguments(key_and_value));
}

String RequestLink::value(const Variant& field) {
  return text_value(invoke(object_.get(), DISPID_VALUE, kPropertyGet | kMethod, sole_argument(field)));
}

String RequestLink::server_variable(const Variant& name) {
  Variant v = invoke(object_.get(), server_variables_.id(object_.get()), kPropertyGet | kMethod, sole_argument(name));
  return text_value(std::move(v));
}

PageWriter::PageWriter() : piece_(Variant::string(String())) {}
PageWriter::PageWriter(ComPtr<IDispatch> response)
    : response_(std::move(response)), piece_(Variant::string(String())) {}

void append_decimal(String& text, std::int64_t number) {
  char16_t digits[24];
  char16_t* end = digits + std::size(digits);
  char16_t* p = end;
  // Work on the magnitude as unsigned so that the most negative value is written correctly.
  std::uint64_t magnitude = number < 0 ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
  do {
    *--p = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (number < 0) *--p = u'-';
  text.append(p, static_cast<std::size_t>(end - p));
}

void PageWriter::flush() {
  IDispatch* response = response_.get();
  invoke_without_result(response, write_.id(response), kMethod, {&piece_, 1});
}

void PageWriter::write_fixed(const Variant& piece) {
  IDispatch* response = response_.get();
  invoke_without_result(response, write_.id(response), kMethod, sole_argument(piece));
}

void append_html_escaped(String& out, StringView text) {
  for (char16_t c : text) {
    switch (c) {
      case u'&': out.append(u"&amp;"); break;
      case u'<': out.append(u"&lt;"); break;
      case u'>': out.append(u"&gt;"); break;
      // Numeric references: old browsers do not know the named form of the apostrophe.
      case u'\'': out.append(u"&#39;"); break;
      case u'"': out.append(u"&quot;"); break;
      default: out.push_back(c);
    }
  }
}

String html_escaped(StringView text) {
  String out;
  out.reserve(text.size());
  append_html_escaped(out, text);
  return out;
}

}  // namespace tavrelle::calendar
