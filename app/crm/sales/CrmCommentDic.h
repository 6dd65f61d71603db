#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "crm/foundation/CrmRequest.h"
#include "platform/foundation/Json.h"

class CrmComment;

// The follow-up requests: one follow-up, its likes and its replies. Static
// operations only; main thread. The failure block gets the server's message
// and status unchanged; an empty block is not called. An id that is not the
// digits of a whole number sends nothing and ends in the failure block with
// "请求失败".
class CrmCommentDic : public BaseRequestDelegate {
public:
    using CommentBlock = std::function<void(const std::shared_ptr<CrmComment>& comment)>;
    using ListBlock = std::function<void(const Json& list)>;

    // GET "followup/likes" with "objectType" and "objectId": the reply's
    // "data", like records whose "createdById" is who liked.
    static void listForLikesForObjectId(const Json& objectId, std::int64_t objectType, ListBlock success,
        CrmFailureBlock failure);
    // GET "followup/replies" with "objectType" and "objectId": the replies.
    static void listForRepliesForObjectId(const Json& objectId, std::int64_t objectType, ListBlock success,
        CrmFailureBlock failure);
    // GET "followup/<id>": the follow-up read from "data" ("请求失败", "0"
    // when the reply holds none).
    static void commentforId(const Json& commentId, CommentBlock success, CrmFailureBlock failure);

    static constexpr const char* kLikesApi = "followup/likes";
    static constexpr const char* kRepliesApi = "followup/replies";
};
