/*
 * Caps malloc at four arenas for the whole process.
 */
#include "platform/foundation/HeapTuning.h"

#include <malloc.h>

namespace platform {

void tuneHeapForApp()
{
    constexpr int kArenas = 4;
    mallopt(M_ARENA_MAX, kArenas);
}

} // namespace platform
