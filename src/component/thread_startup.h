#pragma once
// The per-thread start-up procedure: once on each thread, before the library's first object is
// created there, one clsEmpty object is made and kept for the life of the thread. It has no members
// and no state, and it does not count as a live object.
namespace tavrelle::component {

void ensure_thread_started();
// True once the calling thread has run the start-up procedure.
bool thread_started();

}  // namespace tavrelle::component
