/*
 * Sends the requests for work posts and keeps stored copies of them as JSON text under string
 * keys. A query first answers from the stored copy if there is one, then sends the request and
 * answers again with the reply, so a completion may run twice. Each request takes a session stamp
 * before it is sent, and the reply touches the model or the stored copies only while that stamp is
 * current; the completion runs either way. Reading a stored copy also checks it, and text that
 * does not fit its key is cleared.
 */
#include "work/QRBWorkDataManager.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/StoredValues.h"
#include "platform/net/QueryEncoding.h"
#include "work/QRBWork.h"
#include "work/WorkSessionStamp.h"

namespace {

StatusKind workReplyKind(const Json& data, const std::optional<std::string>& status)
{
    // The string view points into `status`, which outlives this call.
    return statusKindFor(status ? std::optional<std::string_view>(*status) : std::nullopt, data);
}

// "<path>/<id>" with the id as one path segment: an id holding "/", "?" or
// "#" cannot reach another path or a query.
std::string workObjectPath(const std::string& path, const std::string& objectId)
{
    return path + "/" + platform::percentEncode(objectId);
}

// An empty array passes, as a kind may have no posts; one element that is not an object fails the
// whole list.
bool isWorkDictionaryList(const Json& value)
{
    if (!value.is_array())
        return false;
    for (const auto& element : value)
        if (!element.is_object())
            return false;
    return true;
}

} // namespace

QRBWorkDataManager& QRBWorkDataManager::sharedManager()
{
    static QRBWorkDataManager manager;
    return manager;
}

std::shared_ptr<QRBWork> QRBWorkDataManager::workObjectForObjectType(const std::string& objectType, const Json& dict)
{
    // A dictionary that names its own objectType overrides the one asked for, so the model
    // returned may report another kind. The readers of stored copies compare the kind for that
    // reason.
    return QRBWork::modelFor_type(objectType, dict);
}

// --- Requests ---

void QRBWorkDataManager::toggleLikeObject(const std::shared_ptr<QRBWork>& work, DoneBlock done)
{
    // On bad arguments the completion runs before this method returns, so a caller must be ready
    // for that.
    if (!work || work->objectId().empty() || work->objectType().empty()) {
        if (done)
            done(std::string(kLikeBadArguments), kStatusKindBadArguments);
        return;
    }
    const Json params { { "objectType", work->objectType() }, { "objectId", work->objectId() } };
    // Taken before the request goes out; taken in the reply it would match whichever session is
    // running by then.
    const auto stamp = WorkSessionStamp::current();
    // The manager is a function-local static, so the captured `this` lives until the program ends.
    // The captured `work` keeps the model alive until the reply has been handled.
    apiRequest("likes", ApiRequestMethod::POST, params,
        [this, work, stamp, done = std::move(done)](const Json& data, const std::optional<std::string>& message,
            const std::optional<std::string>& status) {
            // The model belongs to the session that asked: a reply that
            // outlived it changes nothing the next user sees.
            if (!message && stamp.isCurrent()) {
                // Flip first, then store: storeModel writes the like list as it stands at that
                // moment.
                work->toggleLike();
                storeModel(work);
            }
            if (done)
                done(message, workReplyKind(data, status));
        });
}

void QRBWorkDataManager::queryDetailWithObjectId(const std::string& objectId, const std::string& objectType,
                                                 DetailBlock done)
{
    // A kind without a path cannot be requested, so it counts as a bad argument just like an empty
    // id.
    const auto path = QRBWork::detailApiFor_type(objectType);
    if (objectId.empty() || !path) {
        if (done)
            done(nullptr, std::string(kLikeBadArguments), kStatusKindBadArguments);
        return;
    }
    // This must come before the request below, which moves `done` into its reply handler.
    if (auto stored = queryModelWithObjectId(objectId, objectType); stored && done)
        done(stored, std::nullopt, kStatusKindCached);
    const auto stamp = WorkSessionStamp::current();
    // Id "12" of kind "106" is read from "outdoor/12".
    apiRequest(workObjectPath(*path, objectId), ApiRequestMethod::GET, Json::object(),
        [this, objectId, objectType, stamp, done = std::move(done)](const Json& data,
            const std::optional<std::string>& message, const std::optional<std::string>& status) {
            const StatusKind kind = workReplyKind(data, status);
            if (stamp.isCurrent()) {
                // A failure named by the server means the stored copy should no longer be shown.
                // Any other reply without an object, such as one with no data, leaves the copy in
                // place.
                if (isServerFailureKind(kind))
                    removeFromCacheWithId(objectId, objectType);
                else if (data.is_object())
                    storeModelWithDictionary(data, objectId, objectType);
            }
            if (done)
                done(data.is_object() ? workObjectForObjectType(objectType, data) : nullptr, message, kind);
        });
}

void QRBWorkDataManager::queryListWithType(const std::string& objectType, std::int64_t offset, std::int64_t limit,
                                           ListBlock done)
{
    const auto path = QRBWork::listApiFor_type(objectType);
    if (!path || offset < 0 || limit <= 0) {
        if (done)
            done({}, std::string(kLikeBadArguments), kStatusKindBadArguments);
        return;
    }
    // Only the first page is stored, so later offsets have just the server's answer. An empty
    // stored page is not reported, since it would give the caller nothing to show early.
    if (offset == 0)
        if (auto stored = queryListWithType(objectType); stored && !stored->empty() && done)
            done(*stored, std::nullopt, kStatusKindCached);
    const Json params { { "offset", offset }, { "limit", limit } };
    const auto stamp = WorkSessionStamp::current();
    apiRequest(*path, ApiRequestMethod::GET, params,
        [this, objectType, offset, stamp, done = std::move(done)](const Json& data,
            const std::optional<std::string>& message, const std::optional<std::string>& status) {
            const StatusKind kind = workReplyKind(data, status);
            const Json items = jsonArrayAtPath(data, "items");
            std::vector<std::shared_ptr<QRBWork>> works;
            // Elements that give no model are skipped, so `works` can be shorter than `items`.
            for (const auto& element : items)
                if (auto work = workObjectForObjectType(objectType, element))
                    works.push_back(std::move(work));
            if (done)
                done(works, message, kind);
            // The stamp is read after the completion has run, so a session that ended inside it is
            // noticed too. The raw `items` are stored rather than the models, and storing refuses
            // the page if an element is not a dictionary.
            if (!message && !isServerFailureKind(kind) && offset == 0 && stamp.isCurrent())
                storeListWithDictionaries(items, objectType);
        });
}

void QRBWorkDataManager::deleteObject(const std::shared_ptr<QRBWork>& work, DoneBlock done)
{
    // The null test comes first because the path is looked up by the post's own kind.
    const auto path = work ? QRBWork::deleteApiFor_type(work->objectType()) : std::nullopt;
    if (!work || work->objectId().empty() || !path) {
        if (done)
            done(std::string(kDeleteBadArguments), kStatusKindBadArguments);
        return;
    }
    // Copied out now, so that the reply clears the key of the post that was sent, whatever happens
    // to the model meanwhile.
    const std::string objectId = work->objectId();
    const std::string objectType = work->objectType();
    const auto stamp = WorkSessionStamp::current();
    apiRequest(workObjectPath(*path, objectId), ApiRequestMethod::DELETE, Json::object(),
        [this, objectId, objectType, stamp, done = std::move(done)](const Json& data,
            const std::optional<std::string>& message, const std::optional<std::string>& status) {
            const StatusKind kind = workReplyKind(data, status);
            if (!message && !isServerFailureKind(kind) && stamp.isCurrent())
                removeFromCacheWithId(objectId, objectType);
            if (done)
                done(message, kind);
        });
}

// --- The stored copies ---

std::string QRBWorkDataManager::modelKeyForModelId(const std::string& objectId, const std::string& objectType)
{
    // Post "7" of kind "101" is kept under "ModelItemCacheKey_7_101". Changing this form orphans
    // the copies already stored.
    return "ModelItemCacheKey_" + objectId + "_" + objectType;
}

std::string QRBWorkDataManager::listKeyForModelType(const std::string& objectType)
{
    // Built from the list path and not the code: "106" gives
    // "FirstPageListItemCacheKey_outdoor/my". Kinds without a list path would all share the bare
    // prefix, so the callers here rule them out first.
    return "FirstPageListItemCacheKey_" + QRBWork::listApiFor_type(objectType).value_or("");
}

void QRBWorkDataManager::storeModel(const std::shared_ptr<QRBModel>& model)
{
    if (!model)
        return;
    // A model that was never given a dictionary yields an absent value, which the next call turns
    // away.
    const Json dict = model->serializedDictionary();
    storeModelWithDictionary(dict, model->objectId(), model->objectType());
}

void QRBWorkDataManager::storeModelWithDictionary(const Json& dict, const std::string& objectId,
                                                  const std::string& objectType)
{
    if (!dict.is_object() || objectId.empty() || objectType.empty())
        return;
    setCachedValue(modelKeyForModelId(objectId, objectType), jsonStringFromObject(dict));
}

std::shared_ptr<QRBWork> QRBWorkDataManager::queryModelWithObjectId(const std::string& objectId,
                                                                    const std::string& objectType)
{
    if (objectId.empty() || objectType.empty())
        return nullptr;
    const std::string key = modelKeyForModelId(objectId, objectType);
    const auto text = cachedValue(key);
    if (!text || text->empty())
        return nullptr;
    // The text is parsed without a check here; whatever comes out has to pass the comparison
    // below.
    auto model = workObjectForObjectType(objectType, dictionaryWithJsonString(*text));
    if (model && model->objectId() == objectId && model->objectType() == objectType)
        return model;
    // A damaged text, or a post of another id or kind under this key: it
    // would only ever show the wrong post.
    clearCacheOfKey(key);
    return nullptr;
}

void QRBWorkDataManager::storeListWithModels(const std::vector<std::shared_ptr<QRBModel>>& models)
{
    // An empty list leaves the stored page as it is, because there is no first model to name the
    // kind.
    if (models.empty() || !models.front())
        return;
    const std::string objectType = models.front()->objectType();
    Json dicts = Json::array();
    for (const auto& model : models) {
        // All or nothing: one null model, or one of another kind, and nothing is written, so a
        // stored page is never partial or mixed.
        if (!model || model->objectType() != objectType)
            return;
        Json dict = model->serializedDictionary();
        if (!dict.is_object())
            return;
        dicts.push_back(std::move(dict));
    }
    storeListWithDictionaries(dicts, objectType);
}

void QRBWorkDataManager::storeListWithDictionaries(const Json& dicts, const std::string& objectType)
{
    if (!QRBWork::listApiFor_type(objectType))
        return;
    // No list at all is stored as an empty one, which replaces the page stored before.
    const Json list = isAbsent(dicts) || dicts.is_null() ? Json::array() : dicts;
    if (!isWorkDictionaryList(list))
        return;
    setCachedValue(listKeyForModelType(objectType), jsonStringFromObject(list));
}

// No value means there is no usable stored page; an empty vector means a page without posts was
// stored.
std::optional<std::vector<std::shared_ptr<QRBWork>>> QRBWorkDataManager::queryListWithType(
    const std::string& objectType)
{
    if (!QRBWork::listApiFor_type(objectType))
        return std::nullopt;
    const std::string key = listKeyForModelType(objectType);
    const auto text = cachedValue(key);
    if (!text || text->empty())
        return std::nullopt;
    const Json list = dictionaryWithJsonString(*text);
    std::vector<std::shared_ptr<QRBWork>> works;
    bool sound = isWorkDictionaryList(list);
    if (sound)
        for (const auto& element : list) {
            auto work = workObjectForObjectType(objectType, element);
            // One unfit element condemns the whole page: the models built so far are dropped and
            // the key is cleared.
            if (!work || work->objectType() != objectType) {
                sound = false;
                break;
            }
            works.push_back(std::move(work));
        }
    if (!sound) {
        clearCacheOfKey(key);
        return std::nullopt;
    }
    return works;
}

void QRBWorkDataManager::clearCacheOfKey(const std::string& key)
{
    // Storing no value under the key is what removes it.
    setCachedValue(key, std::nullopt);
}

void QRBWorkDataManager::removeFromCacheWithId(const std::string& objectId, const std::string& objectType)
{
    if (objectId.empty() || objectType.empty())
        return;
    // Only the post's own copy goes; the kind's stored first page has its own key.
    clearCacheOfKey(modelKeyForModelId(objectId, objectType));
}
