#include "AppLifecycleHooks.h"

AppLifecycleHooks& AppLifecycleHooks::shared()
{
    static AppLifecycleHooks hooks;
    return hooks;
}
