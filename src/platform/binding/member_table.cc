#include "platform/binding/member_table.h"

namespace tavrelle {

MemberTable::MemberTable(const InterfaceDesc& desc) : desc_(desc) {
  std::uint32_t bits = 1;
  while ((std::uint32_t{1} << bits) < 2 * desc.members.size()) ++bits;
  const std::uint32_t capacity = std::uint32_t{1} << bits;
  entries_ = std::make_unique<Entry[]>(capacity);
  mask_ = capacity - 1;
  shift_ = 32 - bits;
  for (std::size_t index = 0; index < desc.members.size(); ++index) {
    const FuncDesc& f = desc.members[index];
    std::uint32_t i = hash(f.id) >> shift_;
    while (entries_[i].used && entries_[i].id != f.id) i = (i + 1) & mask_;
    Entry& e = entries_[i];
    e.used = true;
    e.id = f.id;
    std::int32_t& slot = f.kind == MemberKind::Method ? e.method : f.kind == MemberKind::PropertyGet ? e.get : e.put;
    if (slot < 0) slot = static_cast<std::int32_t>(index);
  }
}

}  // namespace tavrelle
