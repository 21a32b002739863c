#include "host/vbscript/library/regexp.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <memory>
#include <optional>
#include <vector>

#include "host/vbscript/errors.h"
#include "host/vbscript/library/internal/pattern_dialect.h"
#include "platform/automation/enumeration.h"
#include "platform/automation/late_bound.h"
#include "platform/binding/invoke.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::vbscript {
namespace {

inline constexpr Guid IID_IRegExp2{0x6E0C9D4B, 0x2F3A, 0x4C1E, {0x9B, 0x52, 0x1D, 0x7A, 0x3E, 0x60, 0xC4, 0x81}};
inline constexpr Guid IID_IMatchCollection2{0x6E0C9D4C, 0x2F3A, 0x4C1E, {0x9B, 0x52, 0x1D, 0x7A, 0x3E, 0x60, 0xC4, 0x81}};
inline constexpr Guid IID_IMatch2{0x6E0C9D4D, 0x2F3A, 0x4C1E, {0x9B, 0x52, 0x1D, 0x7A, 0x3E, 0x60, 0xC4, 0x81}};
inline constexpr Guid IID_ISubMatches{0x6E0C9D4E, 0x2F3A, 0x4C1E, {0x9B, 0x52, 0x1D, 0x7A, 0x3E, 0x60, 0xC4, 0x81}};
constexpr std::uint16_t kFlags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;

// --- Matching -------------------------------------------------------------------------------------

struct CodeDeleter {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};

// One match: where it lies, and its groups (nullopt for a group that took no part).
struct Found {
  std::size_t start = 0;
  std::size_t length = 0;
  std::vector<std::optional<String>> groups;
};

int syntax_error_number(int pcre_error) {
  switch (pcre_error) {
    case PCRE2_ERROR_QUANTIFIER_INVALID:
    case PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER: return 5018;
    case PCRE2_ERROR_MISSING_SQUARE_BRACKET: return 5019;
    case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS: return 5020;
    case PCRE2_ERROR_CLASS_RANGE_ORDER:
    case PCRE2_ERROR_CLASS_INVALID_RANGE: return 5021;
    default: return 5017;
  }
}

// Case-blind matching beyond ASCII ("é" and "É") needs PCRE2's Unicode mode, which also reads a pair
// of surrogates as one character; it is taken only for a case-blind pattern that names a character
// past ASCII, literally or by an escape.
bool needs_unicode_case(StringView pattern) {
  for (char16_t c : pattern)
    if (c > 0x7F) return true;
  return pattern.find(u"\\u") != StringView::npos || pattern.find(u"\\x") != StringView::npos;
}

pcre2_code* compile(const String& pattern, std::uint32_t options, int& error) {
  PCRE2_SIZE offset = 0;
  return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error, &offset, nullptr);
}

// A compiled pattern with its options; compiled on first use after a change.
class CompiledPattern {
 public:
  CompiledPattern(const String& pattern, bool ignore_case, bool multiline) {
    std::uint32_t options = PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_DOLLAR_ENDONLY;
    if (ignore_case) options |= PCRE2_CASELESS;
    if (multiline) options |= PCRE2_MULTILINE;
    int error = 0;
    const String rewritten = library::pcre_pattern(pattern);
    // A pattern Unicode mode refuses (an escaped lone surrogate) is matched unit by unit instead.
    if (ignore_case && needs_unicode_case(rewritten))
      code_.reset(compile(rewritten, options | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, error));
    if (!code_) code_.reset(compile(rewritten, options, error));
    if (!code_) raise_error(syntax_error_number(error));
    pcre2_jit_compile(code_.get(), PCRE2_JIT_COMPLETE);  // the interpreter runs the pattern when JIT is unavailable
    data_.reset(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
    if (!data_) raise_error(7);
  }

  // Matches from `from` on; empty when there is none. Each call reuses the match data.
  std::optional<Found> match(StringView subject, std::size_t from) const {
    const int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from, 0,
                               data_.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    if (rc < 0) raise_error(rc == PCRE2_ERROR_NOMEMORY ? 7 : 5017);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_.get());
    std::uint32_t groups = 0;
    pcre2_pattern_info(code_.get(), PCRE2_INFO_CAPTURECOUNT, &groups);
    Found f;
    f.start = ovector[0];
    f.length = ovector[1] - ovector[0];
    for (std::uint32_t g = 1; g <= groups; ++g) {
      const PCRE2_SIZE a = ovector[2 * g], b = ovector[2 * g + 1];
      if (static_cast<int>(g) < rc && a != PCRE2_UNSET) f.groups.emplace_back(String(subject.substr(a, b - a)));
      else f.groups.emplace_back(std::nullopt);
    }
    return f;
  }

  // Every match (or the first one): after an empty match the search steps one unit on.
  std::vector<Found> all(StringView subject, bool global) const {
    std::vector<Found> out;
    std::size_t from = 0;
    while (from <= subject.size()) {
      std::optional<Found> f = match(subject, from);
      if (!f) break;
      from = f->start + (f->length == 0 ? 1 : f->length);
      out.push_back(std::move(*f));
      if (!global) break;
    }
    return out;
  }

 private:
  std::unique_ptr<pcre2_code, CodeDeleter> code_;
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data_;
};

// --- The objects ----------------------------------------------------------------------------------

class IRegExp2 : public IDispatch {
 public:
  virtual HResult get_Pattern(String* result) = 0;
  virtual HResult put_Pattern(const String& value) = 0;
  virtual HResult get_IgnoreCase(Variant* result) = 0;
  virtual HResult put_IgnoreCase(bool value) = 0;
  virtual HResult get_Global(Variant* result) = 0;
  virtual HResult put_Global(bool value) = 0;
  virtual HResult get_Multiline(Variant* result) = 0;
  virtual HResult put_Multiline(bool value) = 0;
  virtual HResult Execute(const String& source, Variant* result) = 0;
  virtual HResult Test(const String& source, Variant* result) = 0;
  virtual HResult Replace(const String& source, const Variant& replacement, String* result) = 0;

 protected:
  ~IRegExp2() = default;
};

// Matches and SubMatches: a list read by position, the default member Item, and For Each.
class IItemCollection : public IDispatch {
 public:
  virtual HResult get_Item(const Variant& index, Variant* result) = 0;
  virtual HResult get_Count(std::int32_t* result) = 0;
  virtual HResult get__NewEnum(Variant* result) = 0;

 protected:
  ~IItemCollection() = default;
};

class IMatch2 : public IDispatch {
 public:
  virtual HResult get_Value(String* result) = 0;
  virtual HResult get_FirstIndex(std::int32_t* result) = 0;
  virtual HResult get_Length(std::int32_t* result) = 0;
  virtual HResult get_SubMatches(const Variant& index, Variant* result) = 0;

 protected:
  ~IMatch2() = default;
};

using K = MemberKind;
using T = VarType;

// A read-only list of values behind Item(i) and Count.
template <const InterfaceDesc& Desc>
class ItemCollection final : public DispatchObject<ItemCollection<Desc>, IItemCollection> {
 public:
  explicit ItemCollection(std::vector<Variant> items) : items_(std::move(items)) {}
  static const InterfaceDesc& interface_desc() { return Desc; }
  static std::span<const Thunk> thunks() {
    static constexpr Thunk kThunks[] = {thunk_of<&IItemCollection::get_Item>, thunk_of<&IItemCollection::get_Count>,
                                        thunk_of<&IItemCollection::get__NewEnum>};
    return kThunks;
  }

  HResult get_Item(const Variant& index, Variant* result) override {
    return catch_at_boundary([&] {
      const std::int32_t i = to_int32(index);
      if (i < 0 || static_cast<std::size_t>(i) >= items_.size()) raise_error(5);
      *result = items_[static_cast<std::size_t>(i)];
    });
  }
  HResult get_Count(std::int32_t* result) override {
    *result = static_cast<std::int32_t>(items_.size());
    return S_OK;
  }
  HResult get__NewEnum(Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::object(list_enumerator(items_)); });
  }

 private:
  std::vector<Variant> items_;
};

constexpr ParamDesc kIndex[] = {{"Index", T::Variant}};
constexpr FuncDesc kMatchesMembers[] = {
    {0, "Item", K::PropertyGet, kIndex, T::Variant},
    {1, "Count", K::PropertyGet, {}, T::I4},
    {kDispIdNewEnum, "_NewEnum", K::PropertyGet, {}, T::Dispatch},
};
constexpr InterfaceDesc kMatchesInterface{"IMatchCollection2", IID_IMatchCollection2, kFlags, kMatchesMembers};
constexpr InterfaceDesc kSubMatchesInterface{"ISubMatches", IID_ISubMatches, kFlags, kMatchesMembers};

using Matches = ItemCollection<kMatchesInterface>;
using SubMatches = ItemCollection<kSubMatchesInterface>;

Variant object_variant(IDispatch* created) {
  Variant v = Variant::object(created);
  created->Release();
  return v;
}

Variant submatch_value(const std::optional<String>& group) { return group ? Variant::string(*group) : Variant(); }

class Match final : public DispatchObject<Match, IMatch2> {
 public:
  Match(StringView subject, const Found& f) : value_(subject.substr(f.start, f.length)), first_index_(f.start) {
    for (const auto& g : f.groups) submatches_.push_back(submatch_value(g));
  }
  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult get_Value(String* result) override {
    *result = value_;
    return S_OK;
  }
  HResult get_FirstIndex(std::int32_t* result) override {
    *result = static_cast<std::int32_t>(first_index_);
    return S_OK;
  }
  HResult get_Length(std::int32_t* result) override {
    *result = static_cast<std::int32_t>(value_.size());
    return S_OK;
  }
  // SubMatches, or with an index one of them: pages write m.SubMatches(0).
  HResult get_SubMatches(const Variant& index, Variant* result) override {
    return catch_at_boundary([&] {
      if (index.is_empty()) {
        *result = object_variant(new SubMatches(submatches_));
        return;
      }
      const std::int32_t i = to_int32(index);
      if (i < 0 || static_cast<std::size_t>(i) >= submatches_.size()) raise_error(5);
      *result = submatches_[static_cast<std::size_t>(i)];
    });
  }

 private:
  String value_;
  std::size_t first_index_;
  std::vector<Variant> submatches_;
};

constexpr ParamDesc kOptionalIndex[] = {{"Index", T::Variant, false, true}};
constexpr FuncDesc kMatchMembers[] = {
    {0, "Value", K::PropertyGet, {}, T::String},
    {10001, "FirstIndex", K::PropertyGet, {}, T::I4},
    {10002, "Length", K::PropertyGet, {}, T::I4},
    {10003, "SubMatches", K::PropertyGet, kOptionalIndex, T::Variant},
};
constexpr InterfaceDesc kMatchInterface{"IMatch2", IID_IMatch2, kFlags, kMatchMembers};
const InterfaceDesc& Match::interface_desc() { return kMatchInterface; }
std::span<const Thunk> Match::thunks() {
  static constexpr Thunk kThunks[] = {thunk_of<&IMatch2::get_Value>, thunk_of<&IMatch2::get_FirstIndex>,
                                      thunk_of<&IMatch2::get_Length>, thunk_of<&IMatch2::get_SubMatches>};
  static_assert(std::size(kThunks) == std::size(kMatchMembers));
  return kThunks;
}

// The replacement text for one match: $$, $&, $`, $', and $n or $nn for a group the pattern has
// (two digits when that group exists, else one); any other $ stays as written.
void expand_replacement(StringView with, StringView subject, const Found& f, String& out) {
  for (std::size_t i = 0; i < with.size(); ++i) {
    const char16_t c = with[i];
    if (c != u'$' || i + 1 >= with.size()) {
      out += c;
      continue;
    }
    const char16_t n = with[i + 1];
    if (n == u'$') {
      out += u'$';
    } else if (n == u'&') {
      out += subject.substr(f.start, f.length);
    } else if (n == u'`') {
      out += subject.substr(0, f.start);
    } else if (n == u'\'') {
      out += subject.substr(f.start + f.length);
    } else if (n >= u'0' && n <= u'9') {
      std::size_t group = n - u'0';
      std::size_t used = 1;
      if (i + 2 < with.size() && with[i + 2] >= u'0' && with[i + 2] <= u'9') {
        const std::size_t two = group * 10 + (with[i + 2] - u'0');
        if (two >= 1 && two <= f.groups.size()) group = two, used = 2;
      }
      if (group < 1 || group > f.groups.size()) {
        out += c;
        continue;
      }
      if (f.groups[group - 1]) out += *f.groups[group - 1];
      i += used;
      continue;
    } else {
      out += c;
      continue;
    }
    ++i;
  }
}

// A function reference as the replacement: called with the match, each submatch, the position and
// the whole text; its result as text.
String call_replacement(IDispatch* function, StringView subject, const Found& f) {
  std::vector<Variant> args;
  args.push_back(Variant::string(subject.substr(f.start, f.length)));
  for (const auto& g : f.groups) args.push_back(submatch_value(g));
  args.push_back(Variant::i4(static_cast<std::int32_t>(f.start)));
  args.push_back(Variant::string(subject));
  return to_text(invoke(function, DISPID_VALUE, kMethod, args));
}

class RegExp final : public DispatchObject<RegExp, IRegExp2> {
 public:
  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult get_Pattern(String* result) override {
    *result = pattern_;
    return S_OK;
  }
  HResult put_Pattern(const String& value) override { return changed(pattern_, value); }
  HResult get_IgnoreCase(Variant* result) override { return boolean(ignore_case_, result); }
  HResult put_IgnoreCase(bool value) override { return changed(ignore_case_, value); }
  HResult get_Global(Variant* result) override { return boolean(global_, result); }
  HResult put_Global(bool value) override {
    global_ = value;
    return S_OK;
  }
  HResult get_Multiline(Variant* result) override { return boolean(multiline_, result); }
  HResult put_Multiline(bool value) override { return changed(multiline_, value); }

  HResult Execute(const String& source, Variant* result) override {
    return catch_at_boundary([&] {
      std::vector<Variant> matches;
      for (const Found& f : compiled().all(source, global_)) matches.push_back(object_variant(new Match(source, f)));
      *result = object_variant(new Matches(std::move(matches)));
    });
  }
  HResult Test(const String& source, Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::boolean(compiled().match(source, 0).has_value()); });
  }
  HResult Replace(const String& source, const Variant& replacement, String* result) override {
    return catch_at_boundary([&] {
      const Variant with = replacement.value();
      const String with_text = with.is_object() ? String() : to_text(with);
      String out;
      std::size_t done = 0;
      for (const Found& f : compiled().all(source, global_)) {
        out.append(source, done, f.start - done);
        if (with.is_object()) out += call_replacement(with.as_object(), source, f);
        else expand_replacement(with_text, source, f, out);
        done = f.start + f.length;
      }
      out.append(source, done);
      *result = std::move(out);
    });
  }

 private:
  template <class V>
  HResult changed(V& field, const V& value) {
    field = value;
    compiled_.reset();
    return S_OK;
  }
  static HResult boolean(bool value, Variant* result) {
    *result = Variant::boolean(value);
    return S_OK;
  }
  const CompiledPattern& compiled() {
    if (!compiled_) compiled_.emplace(pattern_, ignore_case_, multiline_);
    return *compiled_;
  }

  String pattern_;
  bool ignore_case_ = false;
  bool global_ = false;
  bool multiline_ = false;
  std::optional<CompiledPattern> compiled_;
};

constexpr ParamDesc kText[] = {{"Value", T::String}};
constexpr ParamDesc kFlag[] = {{"Value", T::Bool}};
constexpr ParamDesc kSource[] = {{"SourceString", T::String}};
constexpr ParamDesc kReplace[] = {{"SourceString", T::String}, {"ReplaceVar", T::Variant}};
constexpr FuncDesc kRegExpMembers[] = {
    {10001, "Pattern", K::PropertyGet, {}, T::String},
    {10001, "Pattern", K::PropertyPut, kText, T::Empty},
    {10002, "IgnoreCase", K::PropertyGet, {}, T::Bool},
    {10002, "IgnoreCase", K::PropertyPut, kFlag, T::Empty},
    {10003, "Global", K::PropertyGet, {}, T::Bool},
    {10003, "Global", K::PropertyPut, kFlag, T::Empty},
    {10007, "Multiline", K::PropertyGet, {}, T::Bool},
    {10007, "Multiline", K::PropertyPut, kFlag, T::Empty},
    {10004, "Execute", K::Method, kSource, T::Dispatch},
    {10005, "Test", K::Method, kSource, T::Bool},
    {10006, "Replace", K::Method, kReplace, T::String},
};
constexpr InterfaceDesc kRegExpInterface{"IRegExp2", IID_IRegExp2, kFlags, kRegExpMembers};
const InterfaceDesc& RegExp::interface_desc() { return kRegExpInterface; }
std::span<const Thunk> RegExp::thunks() {
  static constexpr Thunk kThunks[] = {
      thunk_of<&IRegExp2::get_Pattern>,   thunk_of<&IRegExp2::put_Pattern>,   thunk_of<&IRegExp2::get_IgnoreCase>,
      thunk_of<&IRegExp2::put_IgnoreCase>, thunk_of<&IRegExp2::get_Global>,   thunk_of<&IRegExp2::put_Global>,
      thunk_of<&IRegExp2::get_Multiline>, thunk_of<&IRegExp2::put_Multiline>, thunk_of<&IRegExp2::Execute>,
      thunk_of<&IRegExp2::Test>,          thunk_of<&IRegExp2::Replace>,
  };
  static_assert(std::size(kThunks) == std::size(kRegExpMembers));
  return kThunks;
}

}  // namespace

ComPtr<IDispatch> create_regexp() { return ComPtr<IDispatch>::adopt(new RegExp()); }

}  // namespace tavrelle::vbscript
