/*
 * Keeps the registered factories in one process-wide table, by class name and then by the type of
 * the argument. Registration reaches registerAny through the header's template, which wraps a
 * typed factory in one that takes a std::any; makeAny later compares the argument's runtime type
 * with the stored ones to pick the factory.
 */
#include "baseViewController/ScreenFactoryRegistry.h"

#include "platform/foundation/Log.h"
#include "platform/ui/ViewController.h"

#include <map>
#include <set>
#include <typeindex>
#include <vector>

namespace {

struct ScreenFactories {
    using Typed = std::pair<std::type_index, std::function<std::shared_ptr<platform::ViewController>(const std::any&)>>;
    std::map<std::string, std::vector<Typed>> byName;
    // Names already reported missing, so that a screen tapped often logs once.
    std::set<std::string> reported;
};

// Built on first use, so that a registration made during static initialisation finds the table
// ready.
ScreenFactories& screenFactories()
{
    static ScreenFactories factories;
    return factories;
}

} // namespace

void ScreenFactoryRegistry::registerAny(const std::string& className, std::type_index argumentType, AnyFactory factory)
{
    auto& factories = screenFactories();
    factories.reported.erase(className);
    // An empty factory drops the whole name, whatever argumentType says, which is why
    // unregisterFactory can pass typeid(void).
    if (!factory) {
        factories.byName.erase(className);
        return;
    }
    auto& typed = factories.byName[className];
    for (auto& entry : typed) {
        if (entry.first == argumentType) {
            entry.second = std::move(factory);
            return;
        }
    }
    typed.emplace_back(argumentType, std::move(factory));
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
    std::function<std::shared_ptr<platform::ViewController>(const std::any&)> factory;
    for (const auto& entry : it->second) {
        // The types must match exactly: a factory registered for std::string is not found by a
        // const char* argument.
        if (entry.first == std::type_index(argument.type()))
            factory = entry.second;
    }
    auto screen = factory ? factory(argument) : nullptr;
    if (!screen)
        platform::Log::warning("ui", "The screen {} was not made from the argument it was given", className);
    return screen;
}
