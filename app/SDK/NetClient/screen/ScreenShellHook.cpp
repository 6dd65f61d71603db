#include "SDK/NetClient/screen/ScreenShellHook.h"

ScreenShellHook& ScreenShellHook::shared()
{
    static ScreenShellHook hook;
    return hook;
}
