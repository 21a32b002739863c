#pragma once
// A page for tests that look at how a member writes, not only at what: its response keeps every
// Write call apart, counts the look-ups of the Write member and can be told to fail a given call.
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/automation/dispatch.h"

namespace tavrelle::test_support {

class RecordingResponse final : public IDispatch {
 public:
  static constexpr DispId kWriteId = 1;
  static constexpr HResult kWriteFailure = hresult(0x80004005);

  std::vector<String> writes;          // one entry per Write call, in call order
  int write_lookups = 0;               // name look-ups of Write
  std::optional<std::size_t> fail_at;  // the Write call (0-based) that fails with kWriteFailure

  String written() const;

  HResult QueryInterface(const Guid& iid, void** out) override;
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override { return --refs_; }
  HResult GetTypeInfoCount(std::uint32_t* count) override;
  HResult GetTypeInfo(std::uint32_t index, const InterfaceDesc** out) override;
  HResult GetIDsOfNames(StringView name, DispId* out) override;
  HResult Invoke(DispId id, std::uint16_t flags, std::span<Variant> args, Variant* result, ExceptionInfo* excep,
                 std::uint32_t* arg_err) override;

 private:
  std::uint32_t refs_ = 1;  // owned by the page; objects bound to it must be released first
};

// The scripting context: its Response property gives the recording response.
class RecordingPage final : public IDispatch {
 public:
  IDispatch* scripting_context() { return this; }
  RecordingResponse& response() { return response_; }

  HResult QueryInterface(const Guid& iid, void** out) override;
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override { return --refs_; }
  HResult GetTypeInfoCount(std::uint32_t* count) override;
  HResult GetTypeInfo(std::uint32_t index, const InterfaceDesc** out) override;
  HResult GetIDsOfNames(StringView name, DispId* out) override;
  HResult Invoke(DispId id, std::uint16_t flags, std::span<Variant> args, Variant* result, ExceptionInfo* excep,
                 std::uint32_t* arg_err) override;

 private:
  static constexpr DispId kResponseId = 1;
  std::uint32_t refs_ = 1;
  RecordingResponse response_;
};

}  // namespace tavrelle::test_support
