/*
 * Keeps one process-wide table of builders by name and runs the one asked for. All calls share the
 * map under its mutex, and instantiate turns an unknown name or a thrown std::exception into a log
 * line and nullptr.
 */
#include "platform/ui/InterfaceRegistry.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Responder.h"

#include <exception>
#include <map>
#include <mutex>

namespace platform {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, InterfaceRegistry::Builder> builders;
};

Registry& registry()
{
    // Made on first use, so registering from another file's static initialiser works in whatever
    // order those run.
    static Registry r;
    return r;
}

} // namespace

void InterfaceRegistry::registerBuilder(const std::string& name, Builder builder)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // A second registration under the same name replaces the first.
    r.builders[name] = std::move(builder);
}

bool InterfaceRegistry::hasBuilder(const std::string& name)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.builders.count(name) > 0;
}

void InterfaceRegistry::unregisterBuilder(const std::string& name)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.builders.erase(name);
}

std::shared_ptr<Responder> InterfaceRegistry::instantiate(const std::string& name, Responder* owner)
{
    Builder builder;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.builders.find(name);
        if (it == r.builders.end()) {
            Log::error("ui", "no interface registered as \"{}\"", name);
            return nullptr;
        }
        // Copied so the builder runs after the lock is released: one that instantiates another
        // interface would otherwise lock this non-recursive mutex twice.
        builder = it->second;
    }
    try {
        return builder(owner);
    } catch (const std::exception& e) {
        Log::error("ui", "building \"{}\" failed: {}", name, e.what());
        return nullptr;
    }
}

} // namespace platform
