#pragma once

namespace platform {

// The app's heap: four allocator arenas. The C library gives a thread that
// finds every arena busy one of its own, up to eight per core, and each arena
// keeps what its threads freed: the directory's restore and sync threads
// would each hold tens of megabytes after they are done. With two, the main
// thread kept one and the restore's reader and the thread filing its records
// often shared the other, queueing for its lock (half again the restore's
// time in those launches); four keep them apart at little more memory.
// Called first thing in main.
void tuneHeapForApp();

} // namespace platform
