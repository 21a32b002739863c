#include "host/state/store_state.h"

#include <thread>

#include "platform/automation/error.h"

namespace tavrelle::state {
namespace {

constexpr std::chrono::milliseconds kLockPoll{2};

// The store's key of an application name: its UTF-8 with ASCII letters upper-cased.
std::string key_of(StringView name) {
  String upper(name);
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return utf8(upper);
}

[[noreturn]] void too_large(StringView name, std::size_t bytes, std::size_t limit, const char16_t* source) {
  throw AutomationError(E_INVALIDARG, source,
                        utf16("The value of \"" + utf8(name) + "\" takes " + std::to_string(bytes) +
                              " bytes, more than the store's limit of " + std::to_string(limit) + " bytes"));
}

}  // namespace

host::SessionState::Admit session_admission(std::shared_ptr<StateStore> store) {
  return [store = std::move(store)](StringView name, const Variant& value) {
    const std::size_t bytes = encode_value(value).size();
    if (bytes > store->max_value_bytes()) too_large(name, bytes, store->max_value_bytes(), u"Session");
  };
}

std::function<std::int32_t()> session_numbers(std::shared_ptr<StateStore> store) {
  return [store = std::move(store)] {
    try {
      return store->new_session_number();
    } catch (const StoreUnavailable& e) {
      throw AutomationError(E_FAIL, u"Session state", utf16(e.what()));
    }
  };
}

std::string session_record(const host::SessionState& session) {
  SessionRecord r;
  r.timeout_minutes = session.timeout_minutes();
  r.lcid = session.lcid();
  r.code_page = session.code_page();
  r.number = session.stored_number();
  r.values = session.values();
  return encode_session(r);
}

void load_session_record(host::SessionState& session, std::string_view record) {
  SessionRecord r = decode_session(record);
  session.load(std::move(r.values), r.timeout_minutes, r.lcid, r.code_page, r.number);
}

template <class Attempt>
void StoreApplication::while_locked(Attempt attempt) {
  const auto until = std::chrono::steady_clock::now() + wait_;
  while (!attempt()) {
    if (std::chrono::steady_clock::now() >= until)
      throw AutomationError(E_FAIL, u"Application",
                            u"The application stayed locked by another page for longer than the page may wait");
    std::this_thread::sleep_for(kLockPoll);
  }
}

Variant StoreApplication::get(StringView name) {
  auto record = store_->application_value(key_of(name));
  if (!record) return Variant();
  try {
    return decode_named_value(*record).second;
  } catch (const BadRecord&) {
    return Variant();
  }
}

void StoreApplication::put(StringView name, const Variant& value) {
  std::string record = encode_named_value(name, value);
  if (record.size() > store_->max_value_bytes())
    too_large(name, record.size(), store_->max_value_bytes(), u"Application");
  // The first spelling of a name stays.
  if (auto known = store_->application_value(key_of(name))) {
    try {
      record = encode_named_value(decode_named_value(*known).first, value);
    } catch (const BadRecord&) {
    }
  }
  while_locked([&] { return store_->put_application_value(key_of(name), record, locked_ ? holder_ : std::string()); });
}

void StoreApplication::remove(StringView name) {
  while_locked([&] { return store_->put_application_value(key_of(name), std::nullopt, locked_ ? holder_ : std::string()); });
}

void StoreApplication::remove_all() {
  while_locked([&] { return store_->clear_application(locked_ ? holder_ : std::string()); });
}

std::vector<std::pair<String, Variant>> StoreApplication::all() {
  std::vector<std::pair<String, Variant>> out;
  for (const auto& [key, record] : store_->application_values()) {
    try {
      out.push_back(decode_named_value(record));
    } catch (const BadRecord&) {
    }
  }
  return out;
}

void StoreApplication::lock() {
  if (locked_) return;
  while_locked([&] { return store_->try_lock_application(holder_, lapse_); });
  locked_ = true;
}

void StoreApplication::unlock() {
  if (!locked_) return;
  store_->unlock_application(holder_);
  locked_ = false;
}

void StoreApplication::release() noexcept {
  try {
    unlock();
  } catch (...) {
    locked_ = false;  // the lock lapses in the store by itself
  }
}

}  // namespace tavrelle::state
