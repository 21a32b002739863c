#include "library/class_objects.h"

#include "calendar/nelvo_calendar.h"
#include "component/identities.h"
#include "component/live_objects.h"
#include "component/thread_startup.h"
#include "date/nelvo_date.h"

namespace tavrelle::library {
namespace {

using component::ensure_thread_started;
namespace live_objects = component::live_objects;

// A factory is a static object: reference counting only affects the live-object count through
// LockServer, as for the class objects of any in-process server.
template <class Class>
class ClassFactory final : public IClassFactory {
 public:
  HResult QueryInterface(const Guid& iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  std::uint32_t AddRef() override { return 2; }
  std::uint32_t Release() override { return 1; }

  HResult CreateInstance(IUnknown* outer, const Guid& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
      ensure_thread_started();
      Class* object = Class::create();
      HResult hr = object->QueryInterface(iid, out);
      object->Release();
      return hr;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HResult LockServer(bool lock) override {
    live_objects::lock_server(lock);
    return S_OK;
  }
};

ClassFactory<date::NelvoDate> g_nelvo_date_factory;
ClassFactory<calendar::NelvoCalendar> g_nelvo_calendar_factory;

}  // namespace

HResult get_class_object(const Guid& clsid, const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid == component::CLSID_NelvoDate) return g_nelvo_date_factory.QueryInterface(iid, out);
  if (clsid == component::CLSID_NelvoCalendar) return g_nelvo_calendar_factory.QueryInterface(iid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace tavrelle::library
