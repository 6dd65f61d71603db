#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "SDK/NetClient/ApiTypes.h"

class Status;
class TreasureListManager;
class WorkFile;

// The one client of the favourites requests: adds favourites of every kind
// (POST "favorites"), lists them page by page (GET "favorites/list"),
// deletes them (DELETE "favorites/{id}") and keeps the last first page in
// the user's key/value table under "kSimpleTreasureCacheKey", so that the
// list shows something offline. It also owns the favourites' type table,
// which ties each code to its item class, cell, detail page, payload key
// and title. Main thread.
class TreasureStore {
public:
    static constexpr const char* kFailedText = "收藏失败";
    static constexpr const char* kDoneText = " 已收藏 ";
    static constexpr const char* kIncompleteText = "数据不完整 不能收藏";
    static constexpr const char* kCacheKey = "kSimpleTreasureCacheKey";
    static constexpr const char* kAddPath = "favorites";
    static constexpr const char* kListPath = "favorites/list";
    static constexpr const char* kImageObjectType = "110";
    static constexpr const char* kFileObjectType = "111";
    static constexpr const char* kWebPageObjectType = "112";

    // A row of the type table: item class, cell class, detail page class,
    // payload key, title.
    struct TypeRow {
        const char* code;
        const char* dataModel;
        const char* cell;
        const char* detailPage;
        const char* dataDictionaryKey;
        const char* description;
    };
    static const std::array<TypeRow, 10>& typeTable();

    static TreasureStore& currentStore();
    TreasureStore(const TreasureStore&) = delete;
    TreasureStore& operator=(const TreasureStore&) = delete;

    // --- Type table lookups (nothing when nothing matches) ---
    static std::optional<std::string> typeTo_dataModel(const std::string& code);
    static std::optional<std::string> typeFrom_dataModel(const std::string& className);
    static std::optional<std::string> typeTo_cell(const std::string& code);
    static std::optional<std::string> typeFrom_cell(const std::string& className);
    static std::optional<std::string> typeTo_detailPage(const std::string& code);
    static std::optional<std::string> typeFrom_detailPage(const std::string& className);
    static std::optional<std::string> typeTo_dataDictionaryKey(const std::string& code);
    static std::optional<std::string> typeFrom_dataDictionaryKey(const std::string& key);
    static std::optional<std::string> typeTo_description(const std::string& code);
    static std::optional<std::string> typeFrom_description(const std::string& title);

    // --- Adding. A missing required value sends nothing: the handler hears
    // "收藏失败" at once. The same add sent again while the first is on its
    // way sends nothing (a double tap on "收藏" makes one favourite). ---
    void treasureWorkItemWithItemId(const std::string& itemId, const std::string& creatorId, const std::string& type,
                                    const Json& payload, ApiCompletion handler);
    void treasureWorkItemWithItemId(const std::string& itemId, const std::string& creatorId, const std::string& type,
                                    const Json& payload);
    void treasureFileByCurrentUser(const WorkFile& file, ApiCompletion handler);
    void treasureFileByCurrentUser(const WorkFile& file);
    void treasureFileWithCreatorId(const std::string& creatorId, const WorkFile& file, ApiCompletion handler);
    void treasureFileWithCreatorId(const std::string& creatorId, const WorkFile& file);
    void treasureImageByCurrentUserWithUrl(const std::string& url, ApiCompletion handler);
    void treasureImageByCurrentUserWithUrl(const std::string& url);
    void treasureImageWithCreatorId(const std::string& creatorId, const std::optional<std::string>& url,
                                    ApiCompletion handler);
    void treasureImageWithCreatorId(const std::string& creatorId, const std::optional<std::string>& url);
    void treasureMessage(const Status& message, ApiCompletion handler);
    void treasureMessage(const Status& message);
    void treasureTextMessage(const Status& message, ApiCompletion handler);
    void treasureImageMessage(const Status& message, ApiCompletion handler);
    void treasureAudioMessage(const Status& message, ApiCompletion handler);
    void treasureWebPageWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& url,
                                  ApiCompletion handler);
    void treasureWebPageWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& url);
    void treasureStuffCreatedByMySelfWithObjectType(const std::string& code, const std::optional<std::string>& objectId,
                                                    const Json& stuff, ApiCompletion handler);
    // The one sender of POST "favorites". A null payload is left out.
    void treasureStuffWithObjectType(const std::string& code, const std::optional<std::string>& objectId,
                                     const std::string& creatorId, const Json& stuff, ApiCompletion handler);
    // The members of a post's detail that a favourite keeps.
    static Json slimWorkDetailDictionaryForTreasure(const Json& detail);

    // --- Listing and deleting ---
    std::shared_ptr<TreasureListManager> oneListManager();
    // GET "favorites/list". On success the items (a first page stored as the
    // cache) and no message; on failure the message, with the cached first
    // page for a request of offset 0 and nothing for a later page, so a
    // failed later page never hands the first page back to be appended.
    void queryServerListFrom(std::int64_t offset, std::int64_t limit,
                             std::function<void(const std::optional<Json>& items, const std::optional<std::string>& message)> done);
    // DELETE "favorites/{id}"; the cache loses the favourite only once the
    // server agrees. The handler gets the message, nothing on success.
    void deleteItemWithId(const std::string& treasureId, std::function<void(const std::optional<std::string>& message)> done);
    std::optional<Json> querySimpleCacheSync() const;
    void saveToSimpleCache(const Json& items, std::int64_t start, std::int64_t limit);
    void deleteTreasureFromSimpleCacheWithTreasureId(const std::string& treasureId);
    void invalidateCache();

    // The message for 1 s in the message box, or " 已收藏 " over the key
    // window for 1 s on success.
    ApiCompletion defaultComposeDoneBlock;

private:
    TreasureStore();
    // Bodies of the adds on their way.
    std::set<std::string> addsInFlight_;
};
