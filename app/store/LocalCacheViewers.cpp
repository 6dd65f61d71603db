#include "store/LocalCacheViewers.h"

#include "store/ChatStoreHook.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "chat/Thread.h"
#include "platform/foundation/RunLoop.h"

namespace {

bool sameViewer(const std::weak_ptr<MsgNotifyDelegate>& entry, const std::shared_ptr<MsgNotifyDelegate>& viewer)
{
    return !entry.owner_before(viewer) && !viewer.owner_before(entry);
}

void refreshChatUnreadBadges()
{
    if (auto& refresh = ChatStoreHook::shared().refreshChatUnreadBadges)
        refresh();
}

} // namespace

void LocalCacheViewers::registerMsgDelegate(const std::weak_ptr<MsgNotifyDelegate>& viewer)
{
    state_.withLock([&](State& state) { state.allMsgViewer.push_back(viewer); });
}

void LocalCacheViewers::unregisterMsgDelegate(const std::shared_ptr<MsgNotifyDelegate>& viewer)
{
    state_.withLock([&](State& state) {
        Viewers kept;
        kept.reserve(state.allMsgViewer.size());
        for (const auto& entry : state.allMsgViewer)
            if (!entry.expired() && !sameViewer(entry, viewer))
                kept.push_back(entry);
        state.allMsgViewer = std::move(kept);
    });
}

bool LocalCacheViewers::isRegistered(const std::shared_ptr<MsgNotifyDelegate>& viewer, std::uint64_t generation) const
{
    return state_.withLock([&](const State& state) {
        if (generation != state.generation)
            return false;
        for (const auto& entry : state.allMsgViewer)
            if (sameViewer(entry, viewer))
                return true;
        return false;
    });
}

void LocalCacheViewers::deliver(std::function<void(MsgNotifyDelegate&)> call, std::function<void()> after)
{
    const std::uint64_t generation = state_.get(&State::generation);
    platform::RunLoop::main().post([this, generation, call = std::move(call), after = std::move(after)] {
        // The walk goes over the list as it stood when the block started, in
        // registration order; a viewer that unregisters during the walk (its
        // own callback, or an earlier viewer's) is skipped from then on, and
        // no later entry is skipped because the list was rebuilt.
        auto viewers = state_.withLock([generation](const State& state) {
            return generation == state.generation ? std::optional<Viewers>(state.allMsgViewer) : std::nullopt;
        });
        if (!viewers)
            return;
        for (const auto& entry : *viewers) {
            auto viewer = entry.lock();
            if (viewer && isRegistered(viewer, generation))
                call(*viewer);
        }
        if (state_.get(&State::generation) != generation)
            return;
        if (after)
            after();
    });
}

void LocalCacheViewers::notifyAllMsgViewer(const std::string& chatId, const std::vector<std::shared_ptr<Status>>& msgs)
{
    deliver([chatId, msgs](MsgNotifyDelegate& viewer) { viewer.onNewMsg(chatId, msgs); });
}

void LocalCacheViewers::notifyChatsChanged()
{
    deliver([](MsgNotifyDelegate& viewer) { viewer.onChatsChanged(); }, refreshChatUnreadBadges);
}

void LocalCacheViewers::notifyChatChanged(const std::string& chatId)
{
    auto& store = static_cast<LocalCache&>(*this);
    auto thread = store._getThreadSafelyWithChatId(chatId);
    if (!thread)
        return;
    // The list shows this state beside the last message: a conversation whose
    // newest message is still sending or failed must say so, so the state
    // handed to the viewers is the stored one, never forced to "sent".
    if (thread->lastMsgStatus() != 2) {
        store.inDatabase(LocalCache::Database::IM, [&](SqlDatabase& db) {
            auto state = db.queryInt64(
                "select syncstatus from message where targetid=? order by timeStamp desc, id desc limit 1", { chatId });
            if (state)
                thread->setLastMsgStatus(static_cast<std::uint64_t>(*state));
        });
    }
    if (thread->status() == "1") {
        notifyChatsChanged();
        return;
    }
    deliver([thread](MsgNotifyDelegate& viewer) { viewer.onChatChanged(thread); }, refreshChatUnreadBadges);
}

void LocalCacheViewers::notifyMsgsChanged()
{
    deliver([](MsgNotifyDelegate& viewer) { viewer.onMsgsChanged(); });
}

void LocalCacheViewers::notifyPullStatus(unsigned status)
{
    const std::uint64_t generation = state_.get(&State::generation);
    // The state is recorded on main before the viewers hear it, and only while
    // the list it was meant for is still the store's.
    platform::RunLoop::main().post([this, generation, status] {
        state_.withLock([&](State& state) {
            if (generation == state.generation)
                state.pullNotifyResult = status;
        });
    });
    deliver([status](MsgNotifyDelegate& viewer) { viewer.onPullStatusChange(status); });
}

void LocalCacheViewers::notifyNotifyCenterChanged(
    const std::optional<std::vector<std::shared_ptr<NotifyCenterItem>>>& items)
{
    deliver(
        [items](MsgNotifyDelegate& viewer) {
            viewer.onNotifyCenterChanged();
            viewer.onNotifyCenterChangedWithItems(items);
        },
        [] {
            if (auto& refresh = ChatStoreHook::shared().refreshAppIconBadge)
                refresh();
        });
}

std::uint64_t LocalCacheViewers::_pullNotifyResult() const
{
    return state_.get(&State::pullNotifyResult);
}

void LocalCacheViewers::resetViewers()
{
    state_.withLock([](State& state) {
        state.allMsgViewer = Viewers();
        ++state.generation;
        state.pullNotifyResult = 1;
    });
}
