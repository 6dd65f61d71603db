#include "work/detailPage/QZWorkDetailLoader.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/net/QueryEncoding.h"
#include "store/LocalCache.h"
#include "work/WorkSessionStamp.h"
#include "work/comment/QRBCommentManager.h"

namespace {

constexpr const char* kDetailCacheType = "detail";

} // namespace

std::optional<Json> QZWorkDetailLoader::loadLocalDetailInfo(const std::string& objectType, const std::string& objectId)
{
    if (objectId.empty())
        return std::nullopt;
    const std::string key = QRBCommentManager::commentCacheKey(objectType, objectId);
    const auto texts = LocalCache::instance().queryActivityDetails(key, kDetailCacheType);
    if (texts.empty())
        return std::nullopt;
    Json detail = dictionaryWithJsonString(texts.front());
    if (!detail.is_object()) {
        LocalCache::instance().removeActivityDetails(key, kDetailCacheType);
        return std::nullopt;
    }
    return detail;
}

void QZWorkDetailLoader::saveLocalDetailInfo(const std::string& objectType, const std::string& objectId,
                                             const Json& detail)
{
    if (objectId.empty() || !detail.is_object())
        return;
    LocalCache::instance().insertActivityDetails(QRBCommentManager::commentCacheKey(objectType, objectId),
        std::string(kDetailCacheType), jsonStringFromObject(detail));
}

void QZWorkDetailLoader::removeLocalDetailInfo(const std::string& objectType, const std::string& objectId)
{
    if (objectId.empty())
        return;
    LocalCache::instance().removeActivityDetails(QRBCommentManager::commentCacheKey(objectType, objectId),
        kDetailCacheType);
}

bool QZWorkDetailLoader::requestDetail(const std::string& objectType, const std::string& objectId,
                                       const std::string& path, DetailCallbacks callbacks)
{
    if (objectId.empty() || path.empty())
        return false;
    const auto cached = loadLocalDetailInfo(objectType, objectId);
    if (cached && callbacks.deliver)
        platform::DispatchQueue::main().async([deliver = callbacks.deliver, detail = *cached] { deliver(detail); });
    const auto stamp = WorkSessionStamp::current();
    apiRequest(path + "/" + platform::percentEncode(objectId), ApiRequestMethod::GET, Json::object(),
        [objectType, objectId, stamp, callbacks = std::move(callbacks)](const Json& data,
            const std::optional<std::string>& message, const std::optional<std::string>& status) {
            if (callbacks.completed)
                callbacks.completed();
            if (!stamp.isCurrent())
                return;
            const bool dismissing = callbacks.isDismissing && callbacks.isDismissing();
            switch (workDetailOutcome(status, data)) {
            case WorkDetailOutcome::deleted:
            case WorkDetailOutcome::outOfReach: {
                removeLocalDetailInfo(objectType, objectId);
                if (callbacks.close)
                    callbacks.close(workDetailOutcome(status, data), message.value_or(""));
                return;
            }
            case WorkDetailOutcome::fresh:
                // Anything but a dictionary would replace a sound copy with
                // one no screen can show.
                if (!data.is_object())
                    return;
                saveLocalDetailInfo(objectType, objectId, data);
                if (!dismissing && callbacks.deliver)
                    callbacks.deliver(data);
                return;
            case WorkDetailOutcome::failed:
                if (callbacks.failed)
                    callbacks.failed(message.value_or(kNetworkUnavailableMessage));
                if (auto again = loadLocalDetailInfo(objectType, objectId); again && !dismissing && callbacks.deliver)
                    callbacks.deliver(*again);
                return;
            }
        });
    return bool(cached);
}

void QZWorkDetailLoader::requestComments(const std::string& objectType, const std::string& objectId,
                                         const std::string& path, CommentCallbacks callbacks)
{
    if (objectId.empty() || path.empty())
        return;
    const auto stamp = WorkSessionStamp::current();
    apiRequest(path, ApiRequestMethod::GET, { { "objectType", objectType }, { "objectId", objectId } },
        [objectType, objectId, stamp, callbacks = std::move(callbacks)](const Json& data,
            const std::optional<std::string>& message, const std::optional<std::string>&) {
            if (callbacks.completed)
                callbacks.completed();
            if (!stamp.isCurrent())
                return;
            if (!message && data.is_array()) {
                // Entries that are no dictionary are no comments.
                Json comments = Json::array();
                for (const auto& element : data)
                    if (element.is_object())
                        comments.push_back(element);
                QRBCommentManager::saveLocalCommentInfo(objectId, objectType, jsonStringFromObject(comments));
                if (callbacks.deliver)
                    callbacks.deliver(comments);
                return;
            }
            if (callbacks.failed)
                callbacks.failed(message.value_or(kNetworkUnavailableMessage));
            if (auto cached = QRBCommentManager::loadLocalCommentInfo(objectId, objectType); cached && callbacks.deliver)
                callbacks.deliver(*cached);
        });
}
