#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SDK/NetClient/QRBStatusCode.h"
#include "platform/foundation/Json.h"

class QRBModel;
class QRBWork;

// The newer work posts' one client: like toggles, one post's detail, a page
// of a kind's list and deletions, with a stored copy of each loaded post and
// of each kind's first page in the store's key/value table, so a caller
// shows the stored copy at once and the server's when it comes. Main
// thread; every completion runs on the main thread.
class QRBWorkDataManager {
public:
    using Message = std::optional<std::string>;
    using DoneBlock = std::function<void(const Message& message, StatusKind kind)>;
    using DetailBlock = std::function<void(const std::shared_ptr<QRBWork>& work, const Message& message, StatusKind kind)>;
    using ListBlock = std::function<void(const std::vector<std::shared_ptr<QRBWork>>& works, const Message& message,
                                         StatusKind kind)>;

    // The answer is the stored copy; the server's follows in a second call.
    static constexpr StatusKind kStatusKindCached = 1;
    // The arguments failed the local check; nothing was sent.
    static constexpr StatusKind kStatusKindBadArguments = 3;
    static constexpr const char* kLikeBadArguments = "参数检查失败";
    static constexpr const char* kDeleteBadArguments = "参数验证失败";

    static QRBWorkDataManager& sharedManager();
    QRBWorkDataManager(const QRBWorkDataManager&) = delete;
    QRBWorkDataManager& operator=(const QRBWorkDataManager&) = delete;

    // --- Requests ---
    // POST "likes"; on success the current user's like flips on the model,
    // which is stored again.
    void toggleLikeObject(const std::shared_ptr<QRBWork>& work, DoneBlock done);
    // The stored copy first (kind 1) when there is one, then GET
    // "<path>/<id>". A failure the server named drops the stored copy.
    void queryDetailWithObjectId(const std::string& objectId, const std::string& objectType, DetailBlock done);
    // At offset 0 the stored first page first (kind 1), then the server's
    // page, which replaces the stored one.
    void queryListWithType(const std::string& objectType, std::int64_t offset, std::int64_t limit, ListBlock done);
    // DELETE "<path>/<id>"; on success the stored copy goes too.
    void deleteObject(const std::shared_ptr<QRBWork>& work, DoneBlock done);

    // --- The stored copies ---
    static std::string modelKeyForModelId(const std::string& objectId, const std::string& objectType);
    static std::string listKeyForModelType(const std::string& objectType);
    void storeModel(const std::shared_ptr<QRBModel>& model);
    void storeModelWithDictionary(const Json& dict, const std::string& objectId, const std::string& objectType);
    std::shared_ptr<QRBWork> queryModelWithObjectId(const std::string& objectId, const std::string& objectType);
    void storeListWithModels(const std::vector<std::shared_ptr<QRBModel>>& models);
    void storeListWithDictionaries(const Json& dicts, const std::string& objectType);
    std::optional<std::vector<std::shared_ptr<QRBWork>>> queryListWithType(const std::string& objectType);
    void clearCacheOfKey(const std::string& key);
    void removeFromCacheWithId(const std::string& objectId, const std::string& objectType);

    static std::shared_ptr<QRBWork> workObjectForObjectType(const std::string& objectType, const Json& dict);

private:
    QRBWorkDataManager() = default;
};
