/*
 * Loads a work object's detail and its comments from the server, with a local copy as a stand-by.
 * Each request joins a load already under way for the same session, path and object, or starts
 * one; the reply takes the waiting callbacks out of the table, reports completion to them, and
 * drops the result if the session has changed. A detail is shown from the cache at once and again
 * when the reply comes, while cached comments are delivered only after a failure. The tables have
 * no lock, so requests and replies must run on one thread.
 */
#include "work/detailPage/QZWorkDetailLoader.h"

#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// Loads on their way, by what they ask and for whom, with every screen
// waiting for each.
std::unordered_map<std::string, std::vector<QZWorkDetailLoader::DetailCallbacks>>& detailFlights()
{
    static std::unordered_map<std::string, std::vector<QZWorkDetailLoader::DetailCallbacks>> flights;
    return flights;
}

std::unordered_map<std::string, std::vector<QZWorkDetailLoader::CommentCallbacks>>& commentFlights()
{
    static std::unordered_map<std::string, std::vector<QZWorkDetailLoader::CommentCallbacks>> flights;
    return flights;
}

// Parts joined with a byte no path, code or id carries, so no two different
// requests share a key; the session is part of it, so a load started before
// a sign-out is never joined after.
std::string loaderFlightKey(const WorkSessionStamp& stamp, std::initializer_list<std::string_view> parts)
{
    std::string key = stamp.text();
    for (const auto part : parts) {
        // Without the separator the parts "a", "bc" and "ab", "c" would give the same key.
        key += '\0';
        key += part;
    }
    return key;
}

} // namespace

std::optional<Json> QZWorkDetailLoader::loadLocalDetailInfo(const std::string& objectType, const std::string& objectId)
{
    if (objectId.empty())
        return std::nullopt;
    // The cache key comes from the comment manager; the cache type passed beside it marks the
    // entry as a detail.
    const std::string key = QRBCommentManager::commentCacheKey(objectType, objectId);
    const auto texts = LocalCache::instance().queryActivityDetails(key, kDetailCacheType);
    if (texts.empty())
        return std::nullopt;
    Json detail = dictionaryWithJsonString(texts.front());
    if (!detail.is_object()) {
        // Text that does not parse to a dictionary is removed, so later loads do not stumble over
        // it again.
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

// Returns whether a saved copy was found, not whether a request was started. With an empty id or
// path nothing is sent and no callback runs.
bool QZWorkDetailLoader::requestDetail(const std::string& objectType, const std::string& objectId,
                                       const std::string& path, DetailCallbacks callbacks)
{
    if (objectId.empty() || path.empty())
        return false;
    const auto cached = loadLocalDetailInfo(objectType, objectId);
    // Queued rather than called directly, so the caller has the return value before deliver runs.
    // A caller that joins a running load gets its cached copy this way too.
    if (cached && callbacks.deliver)
        platform::DispatchQueue::main().async([deliver = callbacks.deliver, detail = *cached] { deliver(detail); });
    const auto stamp = WorkSessionStamp::current();
    // A second screen on the same object while the first load runs (a double
    // tap that got through, two lists opening one post) shares its reply.
    const std::string key = loaderFlightKey(stamp, { path, objectType, objectId });
    auto& flights = detailFlights();
    if (auto joined = flights.find(key); joined != flights.end()) {
        joined->second.push_back(std::move(callbacks));
        return bool(cached);
    }
    // Entered before the request starts, because the reply looks its callbacks up by this key and
    // does nothing when the entry is missing.
    flights[key].push_back(std::move(callbacks));
    // The id becomes the last path segment: "announcements" with id 12 asks for
    // "announcements/12".
    apiRequest(path + "/" + platform::percentEncode(objectId), ApiRequestMethod::GET, Json::object(),
        [objectType, objectId, stamp, key](const Json& data,
            const std::optional<std::string>& message, const std::optional<std::string>& status) {
            auto& flights = detailFlights();
            auto found = flights.find(key);
            if (found == flights.end())
                return;
            const std::vector<DetailCallbacks> waiting = std::move(found->second);
            // The entry goes before any callback runs, so a callback that asks for the same object
            // again starts a new load instead of joining a finished one.
            flights.erase(found);
            // Completion is reported even when the session has changed, so every waiting screen
            // learns that the load ended; only the result is dropped after that.
            for (const auto& callbacks : waiting)
                if (callbacks.completed)
                    callbacks.completed();
            if (!stamp.isCurrent())
                return;
            const auto outcome = workDetailOutcome(status, data);
            switch (outcome) {
            case WorkDetailOutcome::deleted:
            case WorkDetailOutcome::outOfReach:
                // The saved copy goes first, so the next opening does not show an object that is
                // gone or no longer accessible.
                removeLocalDetailInfo(objectType, objectId);
                for (const auto& callbacks : waiting)
                    if (callbacks.close)
                        callbacks.close(outcome, message.value_or(""));
                return;
            case WorkDetailOutcome::fresh:
                // Anything but a dictionary would replace a sound copy with
                // one no screen can show.
                if (!data.is_object())
                    return;
                saveLocalDetailInfo(objectType, objectId, data);
                // A screen being dismissed is skipped, but the reply has already been saved for
                // the next opening.
                for (const auto& callbacks : waiting)
                    if (!(callbacks.isDismissing && callbacks.isDismissing()) && callbacks.deliver)
                        callbacks.deliver(data);
                return;
            case WorkDetailOutcome::failed: {
                // Read again instead of using the copy from the start, which may have been
                // replaced since. Each screen hears of the failure first and then gets the copy,
                // if there is one.
                const auto again = loadLocalDetailInfo(objectType, objectId);
                for (const auto& callbacks : waiting) {
                    const bool dismissing = callbacks.isDismissing && callbacks.isDismissing();
                    if (callbacks.failed)
                        callbacks.failed(message.value_or(kNetworkUnavailableMessage));
                    if (again && !dismissing && callbacks.deliver)
                        callbacks.deliver(*again);
                }
                return;
            }
            }
        });
    return bool(cached);
}

// Unlike requestDetail, this delivers nothing up front and returns nothing; an empty id or path
// ends it without a callback.
void QZWorkDetailLoader::requestComments(const std::string& objectType, const std::string& objectId,
                                         const std::string& path, CommentCallbacks callbacks)
{
    if (objectId.empty() || path.empty())
        return;
    const auto stamp = WorkSessionStamp::current();
    const std::string key = loaderFlightKey(stamp, { path, objectType, objectId });
    auto& flights = commentFlights();
    if (auto joined = flights.find(key); joined != flights.end()) {
        joined->second.push_back(std::move(callbacks));
        return;
    }
    flights[key].push_back(std::move(callbacks));
    // The object is named in the query here, not in the path, so one path serves all object types.
    apiRequest(path, ApiRequestMethod::GET, { { "objectType", objectType }, { "objectId", objectId } },
        [objectType, objectId, stamp, key](const Json& data,
            const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto& flights = commentFlights();
            auto found = flights.find(key);
            if (found == flights.end())
                return;
            const std::vector<CommentCallbacks> waiting = std::move(found->second);
            flights.erase(found);
            for (const auto& callbacks : waiting)
                if (callbacks.completed)
                    callbacks.completed();
            if (!stamp.isCurrent())
                return;
            // Success means no message and an array; the status is not consulted. An empty array
            // counts as success and replaces the saved comments with an empty list.
            if (!message && data.is_array()) {
                // Entries that are no dictionary are no comments.
                Json comments = Json::array();
                for (const auto& element : data)
                    if (element.is_object())
                        comments.push_back(element);
                // The id comes before the type here and in loadLocalCommentInfo, the reverse of
                // commentCacheKey. Both are strings, so a swap would still compile.
                QRBCommentManager::saveLocalCommentInfo(objectId, objectType, jsonStringFromObject(comments));
                for (const auto& callbacks : waiting)
                    if (callbacks.deliver)
                        callbacks.deliver(comments);
                return;
            }
            // Reached on a message or on data that is no array: the failure is reported first,
            // then the saved comments are delivered if there are some.
            const auto cached = QRBCommentManager::loadLocalCommentInfo(objectId, objectType);
            for (const auto& callbacks : waiting) {
                if (callbacks.failed)
                    callbacks.failed(message.value_or(kNetworkUnavailableMessage));
                if (cached && callbacks.deliver)
                    callbacks.deliver(*cached);
            }
        });
}
