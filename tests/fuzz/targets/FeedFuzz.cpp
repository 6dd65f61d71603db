// Work feed items and comments as the feed lists, the stored list rows and
// the comment lists give them, the feed items written back into the store, and
// the comment notices of 提醒.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/JsonAccess.h"
#include "contacts/Contact.h"
#include "work/comment/QZComments.h"
#include "work/feed/QZWorkViewItem.h"
#include "work/unread/QZUnreadComment.h"
#include "work/unread/QZUnreadCommentTableViewCell.h"

namespace {

void fuzzFeed(std::string_view data)
{
    const Json value = dictionaryWithJsonString(data);
    std::vector<Json> dicts;
    if (value.is_array())
        dicts.assign(value.begin(), value.end());
    else if (value.is_object() && value.contains("items") && value["items"].is_array())
        dicts.assign(value["items"].begin(), value["items"].end());
    else
        dicts.push_back(value);

    for (const auto& dict : dicts) {
        QZWorkViewItem item(dict);
        item.contentExplained();
        item.fileObjects();
        const Json raw = item.rawData();
        fuzzCheck(QZWorkViewItem(raw).rawData() == raw, "a written feed item reads back the same");
        const auto likes = item.likeCount();
        item.insertPraisedByCurUser();
        item.insertPraisedByCurUser();
        fuzzCheck(item.praisedByCurUser() || currentUserId().empty(), "a like is there after liking");
        item.removePraisedByCurUser();
        fuzzCheck(!item.praisedByCurUser(), "no like is left after unliking");
        fuzzCheck(item.likeCount() <= likes + 1, "liking twice counts once");

        const QZComments comment(dict);
        comment.content();
        comment.systemType();

        // A comment notice gives its row texts and arrays, whatever came.
        const QZUnreadComment notice(dict);
        for (const auto* mentions :
            { &notice.commenterAtUser(), &notice.commenterAtGroup(), &notice.targetAtUser(), &notice.targetAtGroup() })
            for (const auto& contact : *mentions)
                fuzzCheck(contact != nullptr, "a notice's mentions are never absent");
        fuzzCheck(notice.commenterUser() && notice.postUser() && notice.targetUser(), "a notice's people are never absent");
        QZUnreadCommentTableViewCell::makeTitleString(notice.postTitle(), !notice.postImages().empty(),
            !notice.postFiles().empty(), notice.postUser()->fullname());
    }
}

[[maybe_unused]] const bool registeredFeed = registerFuzzTarget("feed", fuzzFeed);

} // namespace
