#pragma once
#include <memory>
#include <optional>
#include <string>

class Thread;

// What the room's search entry opens the history search with, through the
// screen registry under "ChatRoomHistorySearchbarViewController": the
// conversation and, unless the room lists nothing, the message the search
// starts from (its id, with the conversation's id and target type).
struct ChatRoomSearchEntry {
    static constexpr const char* kScreenName = "ChatRoomHistorySearchbarViewController";

    struct Result {
        std::string msgId;
        std::string targetId;
        std::string targetType;
    };
    std::optional<Result> result;
    std::shared_ptr<Thread> thread;
};
