#pragma once
#include <string>

#include "SDK/NetClient/ApiTypes.h"

class WorkFile;

// The favourites store, as far as the picture viewer uses it: a picture
// added as a favourite of the signed-in user. The outcome is shown by the
// store's default handler.
class TreasureStore {
public:
    static constexpr const char* kImageObjectType = "110";
    static constexpr const char* kFailedText = "收藏失败";
    static constexpr const char* kDoneText = " 已收藏 ";

    static TreasureStore& currentStore();
    TreasureStore(const TreasureStore&) = delete;
    TreasureStore& operator=(const TreasureStore&) = delete;

    // POST "favorites" with the picture's URL; without a URL or a signed-in
    // user, the handler hears "收藏失败" at once and nothing is sent.
    void treasureImageByCurrentUserWithUrl(const std::string& url);
    void treasureImageByCurrentUserWithUrl(const std::string& url, ApiCompletion handler);

    // POST "favorites" with a work object (post, report, announcement...):
    // its kind, id, author and the payload to show; the default handler
    // reports the outcome. Without an id or a kind nothing is sent.
    void treasureWorkItemWithItemId(const std::string& itemId, const std::string& creatorId,
                                    const std::string& type, const Json& payload);

    // A file (id, name, length, address) as a favourite of type 111
    // (TreasureStoreFile.cpp); refused as a picture is.
    static constexpr const char* kFileObjectType = "111";
    void treasureFileByCurrentUser(const WorkFile& file);
    void treasureFileByCurrentUser(const WorkFile& file, ApiCompletion handler);

    // The message for 1 s in the message box, or " 已收藏 " over the key
    // window for 1 s on success.
    ApiCompletion defaultComposeDoneBlock;

private:
    TreasureStore();
};
