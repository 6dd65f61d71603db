#include "platform/foundation/HeapTuning.h"

#include <malloc.h>

namespace platform {

void tuneHeapForApp()
{
    constexpr int kArenas = 2;
    mallopt(M_ARENA_MAX, kArenas);
}

} // namespace platform
