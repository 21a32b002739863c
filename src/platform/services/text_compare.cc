#include "platform/services/text_compare.h"

#include "platform/automation/error.h"
#include "platform/services/case_fold.h"

namespace tavrelle {
namespace {

void check_mode(int mode) {
  if (mode < 0 || mode > 1) throw AutomationError::invalid_argument();
}

bool equal_at(StringView text, std::size_t at, StringView search, int mode) {
  const StringView piece = text.substr(at, search.size());
  return mode == 0 ? piece == search : text::equal_case_blind(piece, search);
}

}  // namespace

int compare_text(StringView a, StringView b, int mode) {
  check_mode(mode);
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = mode == 0 ? a[i] : text::to_lower(a[i]);
    const char16_t y = mode == 0 ? b[i] : text::to_lower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

int find_text_reverse(StringView text, StringView search, int start, int mode) {
  check_mode(mode);
  if (start == 0 || start < -1) throw AutomationError::invalid_argument();
  const std::size_t end = start == -1 ? text.size() : static_cast<std::size_t>(start);
  if (end > text.size()) return 0;
  if (search.empty()) return static_cast<int>(end);
  if (search.size() > end) return 0;
  for (std::size_t at = end - search.size() + 1; at-- > 0;)
    if (equal_at(text, at, search, mode)) return static_cast<int>(at) + 1;
  return 0;
}

}  // namespace tavrelle
