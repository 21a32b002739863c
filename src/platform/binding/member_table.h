#pragma once
// The members of one interface by DISPID, for the invoker: built once per interface (its description
// is constant data), so that a call finds its member in one probe instead of scanning the
// description once per kind it may mean.
#include <cstdint>
#include <memory>

#include "platform/automation/type_info.h"
#include "platform/export.h"

namespace tavrelle {

class TAVRELLE_PLATFORM_API MemberTable {
 public:
  explicit MemberTable(const InterfaceDesc& desc);

  const InterfaceDesc& desc() const { return desc_; }

  // The member a call with `flags` means, or null: a put (or put by reference) means the property
  // put; otherwise the method when the flags allow one, else the property get, else (a read of a
  // method without its call) the method. Of members declared twice, the first counts.
  // Example: for a property Count (get only), select(id, kMethod | kPropertyGet) is its get.
  const FuncDesc* select(DispId id, std::uint16_t flags) const {
    const Entry* e = entry(id);
    if (!e) return nullptr;
    if (flags & (kPropertyPut | kPropertyPutRef)) return member(e->put);
    if ((flags & kMethod) && e->method >= 0) return member(e->method);
    if (flags & kPropertyGet) return member(e->get >= 0 ? e->get : e->method);
    return nullptr;
  }

 private:
  struct Entry {
    DispId id = 0;
    bool used = false;
    std::int32_t method = -1;  // indices into the description's members; -1 when absent
    std::int32_t get = -1;
    std::int32_t put = -1;
  };

  static std::uint32_t hash(DispId id) { return static_cast<std::uint32_t>(id) * 0x9E3779B1u; }
  const Entry* entry(DispId id) const {
    for (std::uint32_t i = hash(id) >> shift_;; i = (i + 1) & mask_) {
      const Entry& e = entries_[i];
      if (!e.used) return nullptr;
      if (e.id == id) return &e;
    }
  }
  const FuncDesc* member(std::int32_t index) const { return index < 0 ? nullptr : &desc_.members[index]; }

  const InterfaceDesc& desc_;
  std::unique_ptr<Entry[]> entries_;  // open addressing, at most half full
  std::uint32_t mask_ = 0;
  std::uint32_t shift_ = 0;
};

}  // namespace tavrelle
