#include "store/LocalCache.h"

void LocalCacheViewers::registerMsgDelegate(const std::weak_ptr<MsgNotifyDelegate>&) { }
void LocalCacheViewers::unregisterMsgDelegate(const std::shared_ptr<MsgNotifyDelegate>&) { }
void LocalCacheViewers::notifyAllMsgViewer(const std::string&, const std::vector<std::shared_ptr<Status>>&) { }
void LocalCacheViewers::notifyChatsChanged() { }
void LocalCacheViewers::notifyChatChanged(const std::string&) { }
void LocalCacheViewers::notifyMsgsChanged() { }
void LocalCacheViewers::notifyPullStatus(unsigned) { }
void LocalCacheViewers::notifyNotifyCenterChanged(const std::optional<std::vector<std::shared_ptr<NotifyCenterItem>>>&) { }
std::uint64_t LocalCacheViewers::_pullNotifyResult() const { return 1; }
void LocalCacheViewers::resetViewers() { }
