#include "work/treasure/manager/TreasureStore.h"

#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "chat/Status.h"
#include "files/WorkFile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Window.h"

namespace {

constexpr std::array<TreasureStore::TypeRow, 10> kTypeTable { {
    { "101", "TreasureWorkItem", "TreasureListCell", "QZReportDetailViewController", "favoriteWorkObject", "汇报" },
    { "103", "TreasureTaskItem", "TreasureListCell", "QZTaskDetailViewController2", "favoriteWorkObject", "任务" },
    { "104", "TreasureWorkItem", "TreasureListCell", "PublishDetailVC", "favoriteWorkObject", "公告" },
    { "105", "TreasureWorkItem", "TreasureListCell", "ShareDetailVC", "favoriteWorkObject", "分享" },
    { "106", "TreasureOutdoorItem", "TreasureListCell", "OutDoorDetailVC", "favoriteWorkObject", "外勤" },
    { "108", "TreasureTextItem", "TreasureListCell", "TreasureDetailViewController_text", "msgObject", "消息" },
    { "109", "TreasureAudioItem", "TreasureListCell", "TreasureDetailViewController_audio", "msgObject", "语音" },
    { "110", "TreasureImageItem", "TreasureListCell", "TreasureDetailViewController_image", "msgObject", "图片" },
    { "111", "TreasureFileItem", "TreasureListCell", "FileDisplayViewController", "msgObject", "文件" },
    { "112", "TreasureLinkItem", "TreasureListCell", "QZWebViewController", "linksObject", "链接" },
} };

// The table's five columns after the code.
enum Column { kDataModel, kCell, kDetailPage, kDataDictionaryKey, kDescription, kColumns };
using Map = std::map<std::string, std::string>;

const char* cellOf(const TreasureStore::TypeRow& row, Column column)
{
    switch (column) {
    case kDataModel: return row.dataModel;
    case kCell: return row.cell;
    case kDetailPage: return row.detailPage;
    case kDataDictionaryKey: return row.dataDictionaryKey;
    default: return row.description;
    }
}

// The ten maps, each made from the table the first time it is asked
// (function-local statics: made once even when two threads ask).
const Map& forwardMap(Column column)
{
    static const std::array<Map, kColumns> maps = [] {
        std::array<Map, kColumns> made;
        for (int c = 0; c < kColumns; ++c)
            for (const auto& row : kTypeTable)
                made[std::size_t(c)].emplace(row.code, cellOf(row, Column(c)));
        return made;
    }();
    return maps[std::size_t(column)];
}

const Map& reverseMap(Column column)
{
    static const std::array<Map, kColumns> maps = [] {
        std::array<Map, kColumns> made;
        for (int c = 0; c < kColumns; ++c)
            for (const auto& row : kTypeTable)
                made[std::size_t(c)].emplace(cellOf(row, Column(c)), row.code);
        return made;
    }();
    return maps[std::size_t(column)];
}

std::optional<std::string> look(const Map& map, const std::string& key)
{
    const auto found = map.find(key);
    return found == map.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::string signedInUserId()
{
    return QZUser::isLogin() ? QZUser::currentUser().userId() : std::string();
}

void refuse(const ApiCompletion& handler)
{
    if (handler)
        handler(nullptr, std::string(TreasureStore::kFailedText), std::nullopt);
}

} // namespace

const std::array<TreasureStore::TypeRow, 10>& TreasureStore::typeTable() { return kTypeTable; }

std::optional<std::string> TreasureStore::typeTo_dataModel(const std::string& code) { return look(forwardMap(kDataModel), code); }
std::optional<std::string> TreasureStore::typeFrom_dataModel(const std::string& name) { return look(reverseMap(kDataModel), name); }
std::optional<std::string> TreasureStore::typeTo_cell(const std::string& code) { return look(forwardMap(kCell), code); }
std::optional<std::string> TreasureStore::typeFrom_cell(const std::string& name) { return look(reverseMap(kCell), name); }
std::optional<std::string> TreasureStore::typeTo_detailPage(const std::string& code) { return look(forwardMap(kDetailPage), code); }
std::optional<std::string> TreasureStore::typeFrom_detailPage(const std::string& name) { return look(reverseMap(kDetailPage), name); }
std::optional<std::string> TreasureStore::typeTo_dataDictionaryKey(const std::string& code) { return look(forwardMap(kDataDictionaryKey), code); }
std::optional<std::string> TreasureStore::typeFrom_dataDictionaryKey(const std::string& key) { return look(reverseMap(kDataDictionaryKey), key); }
std::optional<std::string> TreasureStore::typeTo_description(const std::string& code) { return look(forwardMap(kDescription), code); }
std::optional<std::string> TreasureStore::typeFrom_description(const std::string& title) { return look(reverseMap(kDescription), title); }

TreasureStore& TreasureStore::currentStore()
{
    static TreasureStore store;
    return store;
}

TreasureStore::TreasureStore()
{
    defaultComposeDoneBlock = [](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
        if (message) {
            AlertBox::showMessage(*message, 1);
            return;
        }
        auto window = platform::Window::keyWindow();
        if (!window)
            return;
        auto hud = platform::ProgressHUD::showHUDAddedTo(window, true);
        hud->setLabelText(kDoneText);
        std::weak_ptr<platform::ProgressHUD> weak = hud;
        platform::RunLoop::main().schedule(1, [weak] {
            if (auto shown = weak.lock())
                shown->hide(true);
        });
    };
}

void TreasureStore::treasureStuffWithObjectType(const std::string& code, const std::optional<std::string>& objectId,
                                                const std::string& creatorId, const Json& stuff, ApiCompletion handler)
{
    const auto key = typeTo_dataDictionaryKey(code);
    if (code.empty() || !key) {
        refuse(handler);
        return;
    }
    Json body { { "favoriteObjectType", code }, { "objectCreatedById", creatorId } };
    if (!stuff.is_null())
        body[*key] = stuff;
    if (objectId)
        body["favoriteObjectId"] = *objectId;
    const std::string sent = body.dump();
    // A second tap while the first add is on its way would save the same
    // thing twice.
    if (!addsInFlight_.insert(sent).second)
        return;
    apiRequest(kAddPath, ApiRequestMethod::POST, body,
        [sent, handler = std::move(handler)](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            TreasureStore::currentStore().addsInFlight_.erase(sent);
            if (handler)
                handler(data, message, status);
        });
}

void TreasureStore::treasureStuffCreatedByMySelfWithObjectType(const std::string& code, const std::optional<std::string>& objectId,
                                                               const Json& stuff, ApiCompletion handler)
{
    treasureStuffWithObjectType(code, objectId, signedInUserId(), stuff, std::move(handler));
}

void TreasureStore::treasureWorkItemWithItemId(const std::string& itemId, const std::string& creatorId, const std::string& type,
                                               const Json& payload, ApiCompletion handler)
{
    if (itemId.empty() || type.empty() || payload.is_null()) {
        refuse(handler);
        return;
    }
    treasureStuffWithObjectType(type, itemId, creatorId, payload, std::move(handler));
}

void TreasureStore::treasureWorkItemWithItemId(const std::string& itemId, const std::string& creatorId, const std::string& type,
                                               const Json& payload)
{
    treasureWorkItemWithItemId(itemId, creatorId, type, payload, defaultComposeDoneBlock);
}

void TreasureStore::treasureFileByCurrentUser(const WorkFile& file, ApiCompletion handler)
{
    if (signedInUserId().empty()) {
        refuse(handler);
        return;
    }
    treasureFileWithCreatorId(signedInUserId(), file, std::move(handler));
}

void TreasureStore::treasureFileByCurrentUser(const WorkFile& file) { treasureFileByCurrentUser(file, defaultComposeDoneBlock); }

void TreasureStore::treasureFileWithCreatorId(const std::string& creatorId, const WorkFile& file, ApiCompletion handler)
{
    if (file.fileId().empty() || file.name().empty() || file.urlStr().empty()) {
        refuse(handler);
        return;
    }
    const Json payload { { "id", file.fileId() }, { "name", file.name() }, { "length", std::to_string(file.length()) },
                         { "url", file.urlStr() } };
    treasureStuffWithObjectType(kFileObjectType, std::nullopt, creatorId, payload, std::move(handler));
}

void TreasureStore::treasureFileWithCreatorId(const std::string& creatorId, const WorkFile& file)
{
    treasureFileWithCreatorId(creatorId, file, defaultComposeDoneBlock);
}

void TreasureStore::treasureImageByCurrentUserWithUrl(const std::string& url, ApiCompletion handler)
{
    // The viewer has a picture address or none: an empty one is none; and
    // a picture is kept for the signed-in user only.
    if (signedInUserId().empty()) {
        refuse(handler);
        return;
    }
    treasureImageWithCreatorId(signedInUserId(), url.empty() ? std::nullopt : std::optional<std::string>(url), std::move(handler));
}

void TreasureStore::treasureImageByCurrentUserWithUrl(const std::string& url)
{
    treasureImageByCurrentUserWithUrl(url, defaultComposeDoneBlock);
}

void TreasureStore::treasureImageWithCreatorId(const std::string& creatorId, const std::optional<std::string>& url, ApiCompletion handler)
{
    if (!url) {
        refuse(handler);
        return;
    }
    treasureStuffWithObjectType(kImageObjectType, std::nullopt, creatorId, Json { { "url", *url } }, std::move(handler));
}

void TreasureStore::treasureImageWithCreatorId(const std::string& creatorId, const std::optional<std::string>& url)
{
    treasureImageWithCreatorId(creatorId, url, defaultComposeDoneBlock);
}

void TreasureStore::treasureMessage(const Status& message, ApiCompletion handler)
{
    if (message.isText())
        treasureTextMessage(message, std::move(handler));
    else if (message.isImage())
        treasureImageMessage(message, std::move(handler));
    else if (message.isAudio())
        treasureAudioMessage(message, std::move(handler));
    else if (message.isDocument()) {
        const auto file = message.getWorkFile();
        if (!file) {
            refuse(handler);
            return;
        }
        treasureFileWithCreatorId(message.sourceId(), *file, std::move(handler));
    } else {
        // No favourite holds other kinds of messages.
        refuse(handler);
    }
}

void TreasureStore::treasureMessage(const Status& message) { treasureMessage(message, defaultComposeDoneBlock); }

void TreasureStore::treasureTextMessage(const Status& message, ApiCompletion handler)
{
    treasureStuffWithObjectType("108", message.statusId(), message.sourceId(), Json { { "text", message.getText() } },
                                std::move(handler));
}

void TreasureStore::treasureImageMessage(const Status& message, ApiCompletion handler)
{
    treasureImageWithCreatorId(message.sourceId(), message.getImgUrl(3), std::move(handler));
}

void TreasureStore::treasureAudioMessage(const Status& message, ApiCompletion handler)
{
    char duration[64];
    std::snprintf(duration, sizeof duration, "%lf", message.getDuration());
    const Json payload { { "id", message.getResId() }, { "duration", duration }, { "audioType", message.getAudioType() },
                         { "length", message.getLength() } };
    treasureStuffWithObjectType("109", std::nullopt, message.sourceId(), payload, std::move(handler));
}

void TreasureStore::treasureWebPageWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& url,
                                             ApiCompletion handler)
{
    if (!title || !url) {
        refuse(handler);
        return;
    }
    treasureStuffWithObjectType(kWebPageObjectType, std::nullopt, signedInUserId(), Json { { "url", *url }, { "title", *title } },
                                std::move(handler));
}

void TreasureStore::treasureWebPageWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& url)
{
    treasureWebPageWithTitle(title, url, defaultComposeDoneBlock);
}

Json TreasureStore::slimWorkDetailDictionaryForTreasure(const Json& detail)
{
    Json slim = Json::object();
    if (!detail.is_object())
        return slim;
    for (const char* key : { "title", "content", "attachments", "newAttachments", "place", "poi", "principalIds", "dueDate" })
        if (const auto found = detail.find(key); found != detail.end())
            slim[key] = *found;
    return slim;
}
