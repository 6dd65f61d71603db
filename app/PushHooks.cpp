/*
 * Holds the process-wide hook table, created on the first call to shared().
 */
#include "PushHooks.h"

PushHooks& PushHooks::shared()
{
    static PushHooks hooks;
    return hooks;
}
