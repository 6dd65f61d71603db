#include "store/LocalCache.h"

double LocalCacheChat::_queryMsgLatestUpdateAt() { return 0; }
void LocalCacheChat::_loadAllThreadsFromDB() { }
void LocalCacheChat::saveAllThreadToDB() { }
void LocalCacheChat::dropAllThreads() { }
