#pragma once
// The memory a page keeps in host collections (a Scripting.Dictionary's keys and items), charged to
// the allowance of the page that runs on the thread, so that the page's memory limit counts it beside
// what the page's language holds itself.
//
// A collection takes the thread's current allowance when it is made, charges what it adds, refunds
// what it drops and, when it goes, all it still holds. With no current allowance (no page runs, or
// its language does not count) nothing is charged.
#include <cstddef>
#include <memory>

#include "platform/automation/variant.h"

namespace tavrelle::host {

class PageMemory {
 public:
  std::size_t used() const { return used_; }
  void charge(std::size_t bytes) { used_ += bytes; }
  void refund(std::size_t bytes) { used_ -= bytes < used_ ? bytes : used_; }

  // The allowance of the page that runs on this thread; null when none is set.
  static std::shared_ptr<PageMemory> current();

  // Makes `memory` this thread's current allowance for the scope's life.
  class Scope {
   public:
    explicit Scope(std::shared_ptr<PageMemory> memory);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::shared_ptr<PageMemory> saved_;
  };

 private:
  std::size_t used_ = 0;
};

// The bytes a value holds beyond the variant itself: a text's characters, an array's elements and
// what they hold. Objects count nothing here (each counts its own).
std::size_t bytes_held(const Variant& v);

// What one collection has charged to the allowance current when it was made. Collections keep and
// drop values on every put, so the charge of a value without text or elements is made here inline.
class MemoryCharge {
 public:
  MemoryCharge() : memory_(PageMemory::current()) {}
  ~MemoryCharge() { clear(); }
  MemoryCharge(const MemoryCharge&) = delete;
  MemoryCharge& operator=(const MemoryCharge&) = delete;

  // A value the collection now keeps, and one it no longer keeps (each with a variant's own size).
  void keep(const Variant& v) {
    if (memory_) charge(size_of(v));
  }
  // A key and its item, kept together.
  void keep(const Variant& key, const Variant& item) {
    if (memory_) charge(size_of(key) + size_of(item));
  }
  void drop(const Variant& v) {
    if (memory_) refund(size_of(v));
  }
  void clear() {
    if (memory_) refund(charged_);
  }

 private:
  static std::size_t size_of(const Variant& v) {
    return sizeof(Variant) + (v.is_string() || v.is_array() ? bytes_held(v) : 0);
  }
  void charge(std::size_t bytes) {
    memory_->charge(bytes);
    charged_ += bytes;
  }
  void refund(std::size_t bytes) {
    if (bytes > charged_) bytes = charged_;
    memory_->refund(bytes);
    charged_ -= bytes;
  }

  std::shared_ptr<PageMemory> memory_;
  std::size_t charged_ = 0;
};

}  // namespace tavrelle::host
