#include "host/objects/page_memory.h"

#include "platform/automation/safe_array.h"

namespace tavrelle::host {
namespace {

thread_local std::shared_ptr<PageMemory> current_memory;

}  // namespace

std::shared_ptr<PageMemory> PageMemory::current() { return current_memory; }

PageMemory::Scope::Scope(std::shared_ptr<PageMemory> memory) : saved_(std::move(current_memory)) {
  current_memory = std::move(memory);
}

PageMemory::Scope::~Scope() { current_memory = std::move(saved_); }

std::size_t bytes_held(const Variant& v) {
  if (v.is_ref()) return 0;
  if (v.is_string()) return v.as_string().capacity() * sizeof(char16_t);
  if (!v.is_array()) return 0;
  const SafeArray& a = v.as_array();
  std::size_t bytes = a.size() * sizeof(Variant);
  for (const Variant& e : a.elements()) bytes += bytes_held(e);
  return bytes;
}

}  // namespace tavrelle::host
