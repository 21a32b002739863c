#pragma once
// The page's variables for one run, by global slot. A slot never moves once made: a reference to it
// (a ByRef argument, a For counter) stays good while Execute and ExecuteGlobal add slots. The first
// block holds exactly the slots the run begins with (the compiled program's); slots added later are
// kept in blocks of a power of two, so that reaching one is a shift and a mask.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/automation/variant.h"

namespace tavrelle::vbscript {

class GlobalSlots {
 public:
  std::size_t size() const { return size_; }
  Variant& operator[](std::size_t slot) { return slot < first_size_ ? first_[slot] : added(slot); }
  const Variant& operator[](std::size_t slot) const {
    return slot < first_size_ ? first_[slot] : const_cast<GlobalSlots*>(this)->added(slot);
  }

  // Slots only grow: a smaller size keeps what is there.
  void grow(std::size_t size) {
    if (size <= size_) return;
    if (size_ == 0 && blocks_.empty()) {
      first_ = std::make_unique<Variant[]>(size);
      first_size_ = size;
    }
    while (first_size_ + blocks_.size() * kBlock < size) blocks_.push_back(std::make_unique<Variant[]>(kBlock));
    size_ = size;
  }
  void clear() {
    first_.reset();
    first_size_ = 0;
    blocks_.clear();
    size_ = 0;
  }

 private:
  static constexpr std::size_t kShift = 6;
  static constexpr std::size_t kBlock = std::size_t{1} << kShift;
  Variant& added(std::size_t slot) {
    const std::size_t i = slot - first_size_;
    return blocks_[i >> kShift][i & (kBlock - 1)];
  }
  std::unique_ptr<Variant[]> first_;
  std::size_t first_size_ = 0;
  std::vector<std::unique_ptr<Variant[]>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace tavrelle::vbscript
