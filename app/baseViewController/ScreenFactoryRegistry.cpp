#include "baseViewController/ScreenFactoryRegistry.h"

#include "platform/foundation/Log.h"
#include "platform/ui/ViewController.h"

#include <map>
#include <set>

namespace {

struct ScreenFactories {
    std::map<std::string, std::function<std::shared_ptr<platform::ViewController>(const std::any&)>> byName;
    // Names already reported missing, so that a screen tapped often logs once.
    std::set<std::string> reported;
};

ScreenFactories& screenFactories()
{
    static ScreenFactories factories;
    return factories;
}

} // namespace

void ScreenFactoryRegistry::registerAny(const std::string& className, AnyFactory factory)
{
    auto& factories = screenFactories();
    factories.reported.erase(className);
    if (factory)
        factories.byName[className] = std::move(factory);
    else
        factories.byName.erase(className);
}

bool ScreenFactoryRegistry::hasFactory(const std::string& className)
{
    return screenFactories().byName.count(className) != 0;
}

std::shared_ptr<platform::ViewController> ScreenFactoryRegistry::makeAny(const std::string& className, const std::any& argument)
{
    auto& factories = screenFactories();
    auto it = factories.byName.find(className);
    if (it == factories.byName.end()) {
        if (factories.reported.insert(className).second)
            platform::Log::warning("ui", "No screen is registered as {}; it cannot be opened", className);
        return nullptr;
    }
    // Copied: a factory may register others while it runs.
    auto factory = it->second;
    auto screen = factory(argument);
    if (!screen)
        platform::Log::warning("ui", "The screen {} was not made from the argument it was given", className);
    return screen;
}
