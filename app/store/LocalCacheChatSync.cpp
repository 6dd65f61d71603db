#include "store/LocalCache.h"

void LocalCacheChatSync::_updateMsgSyncingStatus() { }
void LocalCacheChatSync::resetPullStatus() { }
