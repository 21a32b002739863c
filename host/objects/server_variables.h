#pragma once
// The server variables of one request ("SCRIPT_NAME", "HTTP_USER_AGENT", ...), in the order given.
// Names are ASCII and compare case-blind. The texts are kept in UTF-8 in one buffer, as the server
// read them, and a value becomes UTF-16 only when a page reads it: most pages read a few variables,
// if any, and a request carries some thirty.
//
// Example: ServerVariables v{{u"HTTP_ACCEPT", u"*/*"}}; v.add("http_accept", "text/html");
//          v.find(u"Http_Accept") == u"*/*, text/html"; v.first(u"HTTP_ACCEPT") == u"*/*";
//          v.find(u"HTTP_HOST") == std::nullopt.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/unicode.h"

namespace tavrelle::host {

class ServerVariables {
 public:
  ServerVariables() = default;
  ServerVariables(std::initializer_list<std::pair<String, String>> given);
  ServerVariables(const std::vector<std::pair<String, String>>& given);  // NOLINT: a list converts

  // Room for `count` variables of `bytes` bytes of text together.
  void reserve(std::size_t count, std::size_t bytes);
  void add(std::string_view name, std::string_view value);  // UTF-8
  void add(StringView name, StringView value);
  // Appends `more` (UTF-8) to the value of the variable added last.
  void extend_last(std::string_view more);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::string_view name(std::size_t i) const { return text(entries_[i].name); }
  std::string_view value(std::size_t i) const { return text(entries_[i].value); }
  // The position of the first variable called `name` (case-blind), from `from` on; size() when none.
  std::size_t position(std::string_view name, std::size_t from = 0) const;

  // The value of the first variable called `name`; none when there is none.
  std::optional<String> first(StringView name) const;
  // The values of every variable called `name`, joined by ", "; none when there is none.
  std::optional<String> find(StringView name) const;
  // The values of every variable called `name`, in order.
  std::vector<String> values(StringView name) const;
  // Every variable, in order, in UTF-16.
  std::vector<std::pair<String, String>> fields() const;

 private:
  struct Span {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };
  struct Entry {
    Span name, value;
  };
  std::string_view text(Span s) const { return std::string_view(text_).substr(s.offset, s.size); }
  bool is_called(std::size_t i, StringView name) const;

  std::string text_;
  std::vector<Entry> entries_;
};

}  // namespace tavrelle::host
