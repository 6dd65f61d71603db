/*
 * Keeps a list of observers under a mutex and calls the matching ones on the thread that posts.
 * post() copies the matches under the lock and runs them after releasing it, so the list may
 * change meanwhile. A flag on each entry tells a running post that its observer has been removed.
 */
#include "platform/foundation/NotificationCenter.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace platform {

struct NotificationCenter::State {
    struct Entry {
        Token token;
        const void* owner;
        std::string name;
        const void* sender;
        Handler handler;
        // Atomic because post() reads it without the lock while removeIf() may set it on another
        // thread.
        std::atomic<bool> removed { false };
    };
    std::mutex m;
    std::vector<std::shared_ptr<Entry>> entries;
    Token next = 1;

    template<typename Pred>
    void removeIf(Pred pred)
    {
        std::lock_guard lock(m);
        std::erase_if(entries, [&](const std::shared_ptr<Entry>& e) {
            if (!pred(*e))
                return false;
            // Erasing alone would not be enough: a post under way holds its own pointer to the
            // entry and sees the removal only through this flag.
            e->removed = true;
            return true;
        });
    }
};

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed, so static objects can still unregister while the process exits.
    static auto* center = new NotificationCenter();
    return *center;
}

NotificationCenter::NotificationCenter()
    : d_(std::make_unique<State>())
{
}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter::Token NotificationCenter::addObserver(const void* owner, std::string name, Handler handler,
                                                          const void* sender)
{
    std::lock_guard lock(d_->m);
    auto entry = std::make_shared<State::Entry>();
    entry->token = d_->next++;
    entry->owner = owner;
    entry->name = std::move(name);
    entry->sender = sender;
    entry->handler = std::move(handler);
    d_->entries.push_back(entry);
    return entry->token;
}

void NotificationCenter::removeObserver(Token token)
{
    d_->removeIf([&](const State::Entry& e) { return e.token == token; });
}

void NotificationCenter::removeObserver(const void* owner)
{
    // A null owner is ignored here; it would otherwise match every observer registered without
    // one.
    if (owner)
        d_->removeIf([&](const State::Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name)
{
    d_->removeIf([&](const State::Entry& e) { return e.owner == owner && e.name == name; });
}

void NotificationCenter::post(const std::string& name, const void* object, Json userInfo)
{
    post(Notification { name, object, std::move(userInfo) });
}

void NotificationCenter::post(const Notification& notification)
{
    // Shared pointers keep a handler alive even if it removes itself while running. Observers
    // added by a handler are not in this list and first hear the next post.
    std::vector<std::shared_ptr<State::Entry>> targets;
    {
        std::lock_guard lock(d_->m);
        for (auto& e : d_->entries) {
            if (e->name == notification.name && (!e->sender || e->sender == notification.object))
                targets.push_back(e);
        }
    }
    // Handlers run unlocked so they may post or (un)register; one removed by an
    // earlier handler of this same post is skipped.
    for (auto& e : targets) {
        if (!e->removed && e->handler)
            e->handler(notification);
    }
}

} // namespace platform
