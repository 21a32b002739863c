#pragma once
// Variants built in place one after another: up to nine in the buffer itself (a call's arguments and
// its result, on the stack), more on the heap. A variant never moves once built, so others may refer
// to it; only those built are destroyed.
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "platform/automation/variant.h"
#include "platform/export.h"

namespace tavrelle {

class TAVRELLE_PLATFORM_API VariantBuffer {
 public:
  explicit VariantBuffer(std::size_t capacity)
      : data_(capacity <= kInline ? reinterpret_cast<Variant*>(inline_) : std::allocator<Variant>().allocate(capacity)),
        capacity_(capacity) {}
  ~VariantBuffer() {
    for (std::size_t i = 0; i < size_; ++i) data_[i].~Variant();
    if (capacity_ > kInline) std::allocator<Variant>().deallocate(data_, capacity_);
  }
  VariantBuffer(const VariantBuffer&) = delete;
  VariantBuffer& operator=(const VariantBuffer&) = delete;

  // Builds the next variant from what `make` returns (at most `capacity` in all).
  template <class Make>
  Variant& add_made(Make&& make) {
    Variant* v = new (data_ + size_) Variant(make());
    ++size_;
    return *v;
  }
  Variant& add(Variant v) {
    return add_made([&] { return std::move(v); });
  }
  std::span<Variant> items() { return {data_, size_}; }

 private:
  static constexpr std::size_t kInline = 9;
  alignas(Variant) unsigned char inline_[kInline * sizeof(Variant)];
  Variant* data_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

}  // namespace tavrelle
