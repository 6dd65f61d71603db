/*
 * Turns one activity's reply dictionary into fields and keeps its list of likes.
 * setSerializedDictionary fills the object first; the other methods then read or change what it
 * stored. The praise methods all work on likeListIds_ and the signed-in user's id, and they change
 * this object alone, sending no request. Files stay as JSON until fileObjects builds models from
 * them.
 */
#include "tasks/KVDProjectActivity.h"

#include "SDK/utils/SharedAttachmentsText.h"

#include <algorithm>
#include <cstdint>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "contacts/Contact.h"
#include "files/OAFileCenterFile.h"

namespace {

// A decimal text's value; 0 for anything else.
std::int64_t integerOfText(const std::string& text)
{
    // Empty text, a sign or a stray character gives 0. The limit is checked before multiplying, so
    // the largest value that can be reached is 9223372036854775799 and nothing overflows.
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > (INT64_MAX - 9) / 10)
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

void KVDProjectActivity::setSerializedDictionary(const Json& dict)
{
    QRBModel::setSerializedDictionary(dict);
    setObjectId(jsonStringAtPath(dict, "id"));
    createdById_ = jsonStringAtPath(dict, "createdById");
    createdAt_ = jsonStringAtPath(dict, "createdAt");
    title_ = jsonStringAtPath(dict, "title");
    content_ = jsonStringAtPath(dict, "content");
    createdByIdInfo_ = Contact::fromDict(jsonObjectAtPath(dict, "createdByIdInfo"));
    // Read as text first, so 1, "1" and true all mean unread.
    unread_ = integerOfText(jsonStringAtPath(dict, "unread")) == 1;
    commentCount_ = integerOfText(jsonStringAtPath(dict, "commentCount"));
    attachments_ = jsonArrayAtPath(dict, "attachments");
    files_ = jsonArrayAtPath(dict, "newAttachments");
    scope_ = jsonArrayAtPath(dict, "scope");
    atScope_ = jsonArrayAtPath(dict, "atScope");
    atUser_ = jsonArrayAtPath(dict, "atUser");
    atGroup_ = jsonArrayAtPath(dict, "atGroup");
    // Cleared first, since a second dictionary may be read into the same object. Likes without a
    // creator id are dropped.
    likeListIds_.clear();
    for (const auto& like : jsonArrayAtPath(dict, "likeList")) {
        std::string id = jsonStringAtPath(like, "createdById");
        if (!id.empty())
            likeListIds_.push_back(std::move(id));
    }
}

std::optional<std::string> KVDProjectActivity::contentExplained() const
{
    if (!content_.empty())
        return std::nullopt;
    return sharedAttachmentsText(!attachments_.empty(), !files_.empty());
}

bool KVDProjectActivity::praiseObjectByUser(const std::string& userId) const
{
    return !userId.empty() && std::find(likeListIds_.begin(), likeListIds_.end(), userId) != likeListIds_.end();
}

bool KVDProjectActivity::praisedByCurUser() const
{
    return praiseObjectByUser(QZUser::currentUser().userId());
}

void KVDProjectActivity::insertPraisedByCurUser()
{
    // With nobody signed in the id is empty and nothing is added; an id already present is not
    // added twice.
    const std::string me = QZUser::currentUser().userId();
    if (!me.empty() && !praiseObjectByUser(me))
        likeListIds_.push_back(me);
}

void KVDProjectActivity::removePraisedByCurUser()
{
    const std::string me = QZUser::currentUser().userId();
    // Erases every copy of the id, so a user listed twice in the reply is fully removed by one
    // call.
    std::erase(likeListIds_, me);
}

void KVDProjectActivity::changeToPraise(bool on)
{
    if (on)
        insertPraisedByCurUser();
    else
        removePraisedByCurUser();
}

void KVDProjectActivity::clickedPraise()
{
    changeToPraise(!praisedByCurUser());
}

std::optional<std::vector<std::shared_ptr<OAFileCenterFile>>> KVDProjectActivity::fileObjects() const
{
    return OAFileCenterFile::instancesFromArray(files_);
}
