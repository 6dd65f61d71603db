/*
 * Works out which declared types an item counts as, loads shared items on the global queue, and
 * ends a share request once. A provider checks the wanted type against its declared list on the
 * calling thread; the queued task then runs the loader or reports an error through the completion.
 * A context starts pending, and completing or cancelling it sets the final outcome and calls
 * onEnd. The outcome has no lock, so it must stay on one thread.
 */
#include "platform/foundation/ExtensionContext.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <nlohmann/json.hpp>

namespace platform {

namespace {

std::atomic<int> loadsRunning { 0 };

// The kinds the sharing apps declare, each with what it is a kind of.
const std::map<std::string, std::string>& parentTypes()
{
    static const std::map<std::string, std::string> parents {
        { "public.jpeg", "public.image" },
        { "public.png", "public.image" },
        { "public.heic", "public.image" },
        { "public.tiff", "public.image" },
        { "com.compuserve.gif", "public.image" },
        { "public.image", "public.data" },
        { "public.utf8-plain-text", "public.plain-text" },
        { "public.utf16-plain-text", "public.plain-text" },
        { "public.plain-text", "public.text" },
        { "public.file-url", "public.url" },
        { "public.url", "public.data" },
    };
    return parents;
}

} // namespace

bool typeConformsTo(const std::string& type, const std::string& to)
{
    // Climbs one parent per step, starting with the type itself, so a type missing from the table
    // still conforms to itself. For "public.jpeg" against "public.data" it compares public.jpeg,
    // public.image and public.data, and the third matches.
    std::string at = type;
    // The table has no cycles; the bound only guards against a future one.
    for (int step = 0; step < 8 && !at.empty(); ++step) {
        if (at == to)
            return true;
        const auto found = parentTypes().find(at);
        if (found == parentTypes().end())
            return false;
        at = found->second;
    }
    return false;
}

std::shared_ptr<ItemProvider> ItemProvider::create(std::vector<std::string> types, Loader loader)
{
    return std::make_shared<ItemProvider>(std::move(types), std::move(loader));
}

std::shared_ptr<ItemProvider> ItemProvider::withItem(std::vector<std::string> types, Json item)
{
    // Each load returns a copy of the captured item, so it can be loaded repeatedly.
    return create(std::move(types), [item = std::move(item)]() -> std::optional<Json> { return item; });
}

ItemProvider::ItemProvider(std::vector<std::string> types, Loader loader)
    : types_(std::move(types))
    , loader_(std::move(loader))
{
}

bool ItemProvider::hasItemConformingToTypeIdentifier(const std::string& type) const
{
    return std::any_of(types_.begin(), types_.end(), [&](const std::string& t) { return typeConformsTo(t, type); });
}

void ItemProvider::loadItemForTypeIdentifier(const std::string& type, Completion completion)
{
    if (!completion)
        return;
    const bool conforms = hasItemConformingToTypeIdentifier(type);
    // Counted before queuing, so a load still waiting for a worker shows in loadsInFlight().
    ++loadsRunning;
    // On the shared worker threads: a thread started for each load cost the
    // share sheet more than the load itself. The provider stays alive until
    // its load has answered.
    DispatchQueue::global().async([self = shared_from_this(), conforms, type, completion = std::move(completion)] {
        // A refused type is answered from the queue as well, so the completion runs there either
        // way.
        if (!conforms) {
            completion(std::nullopt, "the item is not of type " + type);
        } else {
            std::optional<Json> item = self->loader_ ? self->loader_() : std::nullopt;
            completion(item, item ? std::string() : "the item could not be loaded");
        }
        // Lowered after the completion returns, so a finished load has also been handled.
        --loadsRunning;
    });
}

int ItemProvider::loadsInFlight() { return loadsRunning.load(); }

ExtensionContext::ExtensionContext(std::vector<ExtensionItem> inputItems)
    : inputItems_(std::move(inputItems))
{
}

void ExtensionContext::completeRequestReturningItems(std::vector<ExtensionItem>, std::function<void(bool)> completion)
{
    if (outcome_ != Outcome::pending)
        return;
    end(Outcome::completed);
    if (completion)
        completion(false);
}

void ExtensionContext::cancelRequestWithError(const std::string& error)
{
    if (outcome_ != Outcome::pending)
        return;
    Log::info("extension", "request cancelled: {}", error);
    end(Outcome::cancelled);
}

void ExtensionContext::end(Outcome outcome)
{
    // Set before onEnd runs, so a complete or cancel call made from inside it finds the request
    // ended and returns.
    outcome_ = outcome;
    if (onEnd)
        onEnd(outcome);
}

} // namespace platform
