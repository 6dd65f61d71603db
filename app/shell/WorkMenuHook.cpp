/*
 * Holds the one shared hook, built on the first call.
 */
#include "shell/WorkMenuHook.h"

WorkMenuHook& WorkMenuHook::shared()
{
    static WorkMenuHook hook;
    return hook;
}
