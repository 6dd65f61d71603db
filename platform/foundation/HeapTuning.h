#pragma once

namespace platform {

// The app's heap: two allocator arenas. The C library gives a thread that
// finds every arena busy one of its own, up to eight per core, and each arena
// keeps what its threads freed: the directory's restore and sync threads
// would each hold tens of megabytes after they are done. Two arenas keep the
// restore's reader and the thread filing its records off each other's lock
// at a fraction of that memory. Called first thing in main.
void tuneHeapForApp();

} // namespace platform
