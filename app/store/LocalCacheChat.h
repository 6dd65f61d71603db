#pragma once
#include <memory>
#include <string>
#include <vector>

class Status;
class Thread;

// The chat store: the message table and the conversation list of the IM
// database.
class LocalCacheChat {
public:
    // Milliseconds of the newest stored message; 0 when none or closed.
    double _queryMsgLatestUpdateAt();
    // Loads the conversation list at the IM open.
    void _loadAllThreadsFromDB();
    // Writes the whole conversation list to its table.
    void saveAllThreadToDB();

protected:
    LocalCacheChat() = default;
    ~LocalCacheChat() = default;
    // At closing: the conversation list is dropped.
    void dropAllThreads();
};
