#pragma once
// The page's variables for one run, by global slot. A slot never moves once made: a reference to it
// (a ByRef argument, a For counter) stays good while Execute and ExecuteGlobal add slots. Slots are
// kept in blocks of a power of two, so that reaching one is a shift and a mask.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/automation/variant.h"

namespace tavrelle::vbscript {

class GlobalSlots {
 public:
  std::size_t size() const { return size_; }
  Variant& operator[](std::size_t slot) { return blocks_[slot >> kShift][slot & (kBlock - 1)]; }
  const Variant& operator[](std::size_t slot) const { return blocks_[slot >> kShift][slot & (kBlock - 1)]; }

  // Slots only grow: a smaller size keeps what is there.
  void grow(std::size_t size) {
    while (blocks_.size() * kBlock < size) blocks_.push_back(std::make_unique<Variant[]>(kBlock));
    if (size > size_) size_ = size;
  }
  void clear() {
    blocks_.clear();
    size_ = 0;
  }

 private:
  static constexpr std::size_t kShift = 6;
  static constexpr std::size_t kBlock = std::size_t{1} << kShift;
  std::vector<std::unique_ptr<Variant[]>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace tavrelle::vbscript
