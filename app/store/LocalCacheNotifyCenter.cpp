#include "store/LocalCache.h"

void LocalCacheNotifyCenter::_loadAllNotifyCenterItemsFromDb() { }
void LocalCacheNotifyCenter::dropAllNotifyCenterItems() { }
void LocalCacheNotifyCenter::resetNotifyCenterFlags() { }
