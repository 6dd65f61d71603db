/*
 * Installs the ambush point manager, then fills those lifecycle hooks that are still empty with
 * calls to the shell's tools.
 */
#include "OAAppDelegate.h"

#include "AppLifecycleHooks.h"
#include "SDK/utils/AmbushPoint/AmbushPointManager.h"
#include "shell/QRBVersionManager.h"

void OAAppDelegate::installShellTools()
{
    AmbushPointManager::install();
    // An entry already filled (a test recording the order of steps) stays.
    auto fill = [](auto& entry, auto value) {
        if (!entry)
            entry = std::move(value);
    };
    auto& hooks = AppLifecycleHooks::shared();
    fill(hooks.ambushOnEnterForeground, [] { AmbushPointManager::shareInstanced().onEnterForeground(); });
    fill(hooks.setVersionDict, [](const Json& version, bool ifCheckUpdateByCustom) {
        QRBVersionManager::shareInstance().setVersionDict(version, ifCheckUpdateByCustom);
    });
    // The lambda captures nothing, as registerWEIXIN is a static function: the hook works without
    // a delegate object to keep alive.
    fill(hooks.registerWEIXIN, [] { registerWEIXIN(); });
    fill(hooks.removeShareExtensionData, [] { removeShareExtensionData(); });
}
