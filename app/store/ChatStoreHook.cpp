/*
 * Builds the one process-wide hook on the first shared() call.
 */
#include "store/ChatStoreHook.h"

ChatStoreHook& ChatStoreHook::shared()
{
    static ChatStoreHook hook;
    return hook;
}
