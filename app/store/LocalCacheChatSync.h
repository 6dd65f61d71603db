#pragma once

// Chat synchronisation and history, the send states and pushed messages.
class LocalCacheChatSync {
public:
    // Fails messages that stayed in sending too long.
    void _updateMsgSyncingStatus();

protected:
    LocalCacheChatSync() = default;
    ~LocalCacheChatSync() = default;
    // At closing: no synchronisation since the databases opened.
    void resetPullStatus();
};
