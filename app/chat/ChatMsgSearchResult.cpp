/*
 * Reads one search hit from JSON into flat text fields, and makes a bare conversation out of such
 * a hit. The constructor and the factory both end in initWithDic, which resets the object first
 * and so can also refill a used one.
 */
#include "chat/ChatMsgSearchResult.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "chat/Thread.h"

std::shared_ptr<ChatMsgSearchResult> ChatMsgSearchResult::chatMsgSearchRrsultWithDic(const Json& dictionary)
{
    return std::make_shared<ChatMsgSearchResult>(dictionary);
}

void ChatMsgSearchResult::initWithDic(const Json& dictionary)
{
    // A hit that is no object leaves every field empty (a path into an
    // array would read its elements).
    *this = ChatMsgSearchResult {};
    if (!dictionary.is_object())
        return;
    const Json& d = dictionary;
    msgId = jsonStringAtPath(d, "id");
    createAt = jsonStringAtPath(d, "createAt");
    content = jsonStringAtPath(d, "content");
    sourceId = jsonStringAtPath(d, "sourceId");
    sourceType = jsonStringAtPath(d, "sourceType");
    sourceFullname = jsonStringAtPath(d, "sourceFullname");
    sourceAvatar = jsonStringAtPath(d, "sourceAvatar");
    targetId = jsonStringAtPath(d, "targetId");
    targetType = jsonStringAtPath(d, "targetType");
}

// Takes over just the two target fields. A default-constructed result, which the history's cells
// pass when there is no anchor, sets both to empty texts.
std::shared_ptr<Thread> ChatMsgSearchResult::convertToThread(const ChatMsgSearchResult& result)
{
    auto thread = std::make_shared<Thread>();
    thread->setTargetId(result.targetId);
    thread->setTargetType(result.targetType);
    return thread;
}
