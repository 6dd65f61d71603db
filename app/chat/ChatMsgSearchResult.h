#pragma once
#include <memory>
#include <string>

#include "platform/foundation/Json.h"

class Thread;

// One hit of a conversation's message search, and the anchor a history
// screen opens at: its msgId is the first message shown. Every field is a
// text; a key the server leaves out reads as "". The content keeps the
// server's "<em>" … "</em>" marks around the matched words. A plain value.
class ChatMsgSearchResult {
public:
    ChatMsgSearchResult() = default;
    explicit ChatMsgSearchResult(const Json& dictionary) { initWithDic(dictionary); }

    static std::shared_ptr<ChatMsgSearchResult> chatMsgSearchRrsultWithDic(const Json& dictionary);
    void initWithDic(const Json& dictionary);
    // A conversation carrying only the result's target id and type.
    static std::shared_ptr<Thread> convertToThread(const ChatMsgSearchResult& result);

    bool isGroup() const { return targetType == "1" || targetType == "11"; }
    bool isDepartment() const { return targetType == "11"; }
    bool isSecretary() const { return targetType == "7"; }
    bool isUserType() const { return targetType == "2"; }
    bool isTargetType(const std::string& type) const { return targetType == type; }

    bool operator==(const ChatMsgSearchResult&) const = default;

    std::string msgId;          // "id"
    std::string createAt;       // milliseconds since 1970
    std::string content;
    std::string sourceId;
    std::string sourceType;
    std::string sourceFullname;
    std::string sourceAvatar;
    std::string targetId;
    std::string targetType;
};
