/*
 * Finds screens by name in two registries and keeps one storyboard object per user and name in the
 * memory cache. A storyboard holds only the name; its screen is made at each instantiation.
 */
#include "crm/foundation/views/CrmStoryboard.h"

#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/foundation/CrmCache.h"
#include "crm/foundation/CrmUtil.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/ViewController.h"

std::shared_ptr<platform::ViewController> CrmStoryboard::instantiateInitialViewController() const
{
    // The interface registry wins when both know the name.
    if (platform::InterfaceRegistry::hasBuilder(name_))
        return platform::InterfaceRegistry::instantiateAs<platform::ViewController>(name_);
    return ScreenFactoryRegistry::make(name_, std::string());
}

std::shared_ptr<CrmStoryboard> crmStoryboardNamed(const std::string& name)
{
    const std::string key = crmUserScopedKey(name + ".storyboard");
    auto& cache = CrmCache::shared();
    if (auto kept = cache.memoryObject(key))
        return std::static_pointer_cast<CrmStoryboard>(kept);
    // An unknown name gives null and is not cached, so it can be found once registered.
    if (!platform::InterfaceRegistry::hasBuilder(name) && !ScreenFactoryRegistry::hasFactory(name))
        return nullptr;
    auto storyboard = std::make_shared<CrmStoryboard>(name);
    cache.setMemoryObject(key, storyboard);
    return storyboard;
}
