#pragma once
// The calendar's late-bound links to the page host: the request, the response (through a page
// writer), the server and the keyed collections. Each link looks the DISPIDs of the members it calls
// up once, on first use, and keeps them for the life of the object it holds. Host failures are never
// caught here: they reach the caller as the host raised them.
#include <array>
#include <concepts>
#include <cstdint>
#include <span>

#include "platform/automation/late_bound.h"

namespace tavrelle::calendar {

// One member of a host object, named once; its DISPID is looked up on the first call and kept.
class BoundMember {
 public:
  explicit constexpr BoundMember(StringView name) : name_(name) {}
  DispId id(IDispatch* object) {
    if (id_ == DISPID_UNKNOWN) id_ = dispid_of(object, name_);
    return id_;
  }

 private:
  StringView name_;
  DispId id_ = DISPID_UNKNOWN;
};

// The host's "Scripting.Dictionary". An empty link (before the page starts) holds no object, and
// every call on it fails with the object-not-set error.
class KeyedCollection {
 public:
  KeyedCollection() = default;
  explicit KeyedCollection(ComPtr<IDispatch> object) : object_(std::move(object)) {}

  IDispatch* object() const { return object_.get(); }

  // Keys and items are handed to the host by reference, never copied here: the host reads by-value
  // arguments in place and copies what it keeps, so fixed keys and texts made once serve every call.
  void add(const Variant& key, const Variant& item);
  // The same for a key and its item kept side by side (see string_variant_pairs).
  void add(const std::array<Variant, 2>& key_and_item);
  bool exists(const Variant& key);
  std::int32_t count();
  Variant item(const Variant& key);
  // The item as text; an absent key reads as the empty text.
  String text(const Variant& key);
  // Stores through the item property: added when absent, replaced otherwise.
  void assign(const Variant& key, const Variant& value);
  void assign(const std::array<Variant, 2>& key_and_value);

 private:
  ComPtr<IDispatch> object_;
  BoundMember add_{u"Add"};
  BoundMember exists_{u"Exists"};
  BoundMember count_{u"Count"};
  BoundMember item_{u"Item"};
};

// The page's request object: field values through its default member, server variables by name.
class RequestLink {
 public:
  RequestLink() = default;
  explicit RequestLink(ComPtr<IDispatch> object) : object_(std::move(object)) {}

  // The posted or query-string value of a field as text; the empty text when there is none. The
  // names are string variants (handed over by reference, as a collection's keys).
  String value(const Variant& field);
  String server_variable(const Variant& name);

 private:
  ComPtr<IDispatch> object_;
  BoundMember server_variables_{u"ServerVariables"};
};

// A by-value argument for a host call that refers to `v` instead of copying it. The host sees
// by-value arguments only through a const reference, so `v` is read and never written.
Variant argument_ref(const Variant& v);
// `v` itself as the one argument of a host call, for the same reason.
std::span<Variant> sole_argument(const Variant& v);

// String variants of a table's texts (or of two fields of each row, side by side as a key and its
// item go to a collection), for fixed texts that go to the host on every page: kept in a static
// table, they are made once for the life of the library.
template <class Row, std::size_t N>
std::array<std::array<Variant, 2>, N> string_variant_pairs(const Row (&rows)[N], StringView Row::*first,
                                                           StringView Row::*second) {
  std::array<std::array<Variant, 2>, N> made;
  for (std::size_t i = 0; i < N; ++i) made[i] = {Variant::string(rows[i].*first), Variant::string(rows[i].*second)};
  return made;
}
template <std::size_t N>
std::array<Variant, N> string_variants(const StringView (&texts)[N]) {
  std::array<Variant, N> made;
  for (std::size_t i = 0; i < N; ++i) made[i] = Variant::string(texts[i]);
  return made;
}

// A whole number in decimal, a minus sign when negative.
void append_decimal(String& text, std::int64_t number);

// Writes to the page through the response's Write, one call per piece. The piece is assembled in a
// buffer that is kept from call to call, so writing a page allocates nothing here once it is warm.
class PageWriter {
 public:
  PageWriter();
  explicit PageWriter(ComPtr<IDispatch> response);

  // One Write of the pieces joined; `line` adds CR LF.
  template <class... Pieces>
  void write(const Pieces&... pieces) {
    String& text = *piece_.string_storage();
    text.clear();
    (append(text, pieces), ...);
    flush();
  }
  template <class... Pieces>
  void line(const Pieces&... pieces) {
    write(pieces..., StringView(u"\r\n"));
  }
  // One Write of a fixed piece that is kept as a string variant (see string_variants): handed to
  // the response as it is, without being assembled again.
  void write_fixed(const Variant& piece);

 private:
  static void append(String& text, StringView piece) { text.append(piece); }
  static void append(String& text, const String& piece) { text.append(piece); }
  // Literals: their length is known, no scan for the terminator.
  template <std::size_t N>
  static void append(String& text, const char16_t (&piece)[N]) {
    text.append(piece, N - 1);
  }
  template <std::integral N>
    requires(!std::same_as<N, bool> && !std::same_as<N, char16_t>)
  static void append(String& text, N number) {
    append_decimal(text, static_cast<std::int64_t>(number));
  }
  void flush();

  ComPtr<IDispatch> response_;
  BoundMember write_{u"Write"};
  Variant piece_;  // a string variant, handed to every Write
};

// Text with the five characters that could end an attribute or open a tag written as character
// references.
void append_html_escaped(String& out, StringView text);
String html_escaped(StringView text);

}  // namespace tavrelle::calendar
