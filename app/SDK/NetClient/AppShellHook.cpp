/*
 * Holds the process-wide shell hooks, created on the first call to shared().
 */
#include "SDK/NetClient/AppShellHook.h"

AppShellHook& AppShellHook::shared()
{
    static AppShellHook hook;
    return hook;
}
