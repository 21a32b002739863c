#pragma once
// Counts the library's live objects and class-factory locks, for DllCanUnloadNow.
namespace tavrelle::component::live_objects {

void object_created();
void object_destroyed();
void lock_server(bool lock);
// True when no object is alive and no factory is locked.
bool none();

}  // namespace tavrelle::component::live_objects
