#include "component/live_objects.h"

#include <atomic>

namespace tavrelle::component::live_objects {
namespace {
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};
}  // namespace

void object_created() { ++g_objects; }
void object_destroyed() { --g_objects; }
void lock_server(bool lock) { lock ? ++g_locks : --g_locks; }
bool none() { return g_objects.load() == 0 && g_locks.load() == 0; }

}  // namespace tavrelle::component::live_objects
