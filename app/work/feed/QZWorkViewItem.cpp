/*
 * Turns the dictionary of a feed row into fields and back, and keeps the current user's like. Both
 * constructors share read for all but the three lists, which one copies and the other moves out of
 * its argument. rawData writes the keys that read takes, so an item can go to the store and
 * return. The like methods change the like list and the count together, and the texts for a row
 * depend on objectType_, which has to be set before they are asked for.
 */
#include "work/feed/QZWorkViewItem.h"

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/utils/SharedAttachmentsText.h"
#include "SDK/categories/StringAdditions.h"
#include "SDK/categories/StringToNumber.h"
#include "contacts/Contact.h"
#include "files/OAFileCenterFile.h"

namespace {

// A count or mark: the integer its text begins with (blanks and a sign
// allowed), 0 when it begins with none; a number sent as a number reads the
// same as its text.
std::int64_t leadingInteger(const Json& dict, const char* key)
{
    return longLongValue(jsonStringAtPath(dict, key));
}

// Used by the list setters, so a value that is not an array, null included, becomes an empty list
// and later loops and push_back calls find an array.
Json arrayOrEmpty(Json value)
{
    return value.is_array() ? std::move(value) : Json::array();
}

Json takeArray(Json& dict, const char* key)
{
    if (!dict.is_object())
        return Json::array();
    const auto it = dict.find(key);
    if (it == dict.end() || !it->is_array())
        return Json::array();
    // Moving leaves a null under the key, so the dictionary no longer holds the list afterwards.
    return std::move(*it);
}

} // namespace

QZWorkViewItem::QZWorkViewItem(const Json& dict)
{
    read(dict);
    likeList_ = jsonArrayAtPath(dict, "likeList");
    attachments_ = jsonArrayAtPath(dict, "attachments");
    files_ = jsonArrayAtPath(dict, "newAttachments");
}

// Inside the constructor dict is an lvalue, so read copies its fields and only the lists are
// taken. The caller should not use those lists again.
QZWorkViewItem::QZWorkViewItem(Json&& dict)
{
    read(dict);
    // The lists as the other constructor reads them, moved rather than copied.
    likeList_ = takeArray(dict, "likeList");
    attachments_ = takeArray(dict, "attachments");
    files_ = takeArray(dict, "newAttachments");
}

void QZWorkViewItem::read(const Json& dict)
{
    itemId_ = jsonStringAtPath(dict, "id");
    createdAt_ = jsonStringAtPath(dict, "createdAt");
    title_ = jsonStringAtPath(dict, "title");
    content_ = jsonStringAtPath(dict, "content");
    commentCount_ = leadingInteger(dict, "commentCount");
    likeCount_ = leadingInteger(dict, "likeCount");
    scopeInfo_ = Contact::fromDicts(jsonObjectAtPath(dict, "scopeInfo", Json()));
    atScopeInfo_ = Contact::fromDicts(jsonObjectAtPath(dict, "atScopeInfo", Json()));
    atUserInfo_ = Contact::fromDicts(jsonObjectAtPath(dict, "atUserInfo", Json()));
    atGroupInfo_ = Contact::fromDicts(jsonObjectAtPath(dict, "atGroupInfo", Json()));
    createdByIdInfo_ = Contact::fromDict(jsonObjectAtPath(dict, "createdByIdInfo", Json()));
    // Only 1 counts as unread; "0", "2" or text without a number gives false.
    unread_ = leadingInteger(dict, "unread") == 1;
    objectType_ = jsonStringAtPath(dict, "objectType");
}

void QZWorkViewItem::setLikeList(Json v) { likeList_ = arrayOrEmpty(std::move(v)); }
void QZWorkViewItem::setAttachments(Json v) { attachments_ = arrayOrEmpty(std::move(v)); }
void QZWorkViewItem::setFiles(Json v) { files_ = arrayOrEmpty(std::move(v)); }

// Builds a new dictionary that shares nothing with the item, so it can be handed to another thread
// while the item goes on changing.
Json QZWorkViewItem::rawData() const
{
    Json dict = Json::object();
    dict["id"] = itemId_;
    dict["title"] = title_;
    dict["createdAt"] = createdAt_;
    dict["content"] = content_;
    // Counts and the unread mark are written as text, and leadingInteger reads them back: 3
    // becomes "3" and then 3 again.
    dict["commentCount"] = std::to_string(commentCount_);
    dict["likeCount"] = std::to_string(likeCount_);
    dict["likeList"] = likeList_;
    dict["attachments"] = attachments_;
    dict["newAttachments"] = files_;
    dict["unread"] = unread_ ? "1" : "0";
    dict["objectType"] = objectType_;
    // The author may be null; the key is then left out.
    if (createdByIdInfo_)
        dict["createdByIdInfo"] = createdByIdInfo_->toDict();
    dict["scopeInfo"] = Contact::toDicts(scopeInfo_);
    dict["atScopeInfo"] = Contact::toDicts(atScopeInfo_);
    dict["atUserInfo"] = Contact::toDicts(atUserInfo_);
    dict["atGroupInfo"] = Contact::toDicts(atGroupInfo_);
    return dict;
}

// Returns a copy of the entry, so changing the result does not change the like list.
std::optional<Json> QZWorkViewItem::praiseObjectByUser(const std::string& userId) const
{
    // An empty id names nobody: entries without "createdById" are no one's like.
    if (userId.empty())
        return std::nullopt;
    for (const auto& like : likeList_)
        if (jsonStringAtPath(like, "createdById") == userId)
            return like;
    return std::nullopt;
}

bool QZWorkViewItem::praisedByCurUser() const
{
    return praiseObjectByUser(currentUserId()).has_value();
}

void QZWorkViewItem::insertPraisedByCurUser()
{
    const std::string me = currentUserId();
    if (me.empty() || praisedByCurUser())
        return;
    // The inner braces make an object with one member. "createdById" is all that
    // praiseObjectByUser looks at, so this short entry is enough for the like to be found and
    // removed later.
    likeList_.push_back(Json { { "createdById", me } });
    ++likeCount_;
}

void QZWorkViewItem::removePraisedByCurUser()
{
    const std::string me = currentUserId();
    // Also covers an empty user id, for which praiseObjectByUser finds nothing.
    if (!praiseObjectByUser(me))
        return;
    // Every entry of the user goes, copies that differ in other members
    // too: after unliking the user has no like left to show.
    Json kept = Json::array();
    for (auto& like : likeList_)
        if (jsonStringAtPath(like, "createdById") != me)
            kept.push_back(std::move(like));
    likeList_ = std::move(kept);
    // One user counts as one like, however many entries went: with two copies and a count of 5 the
    // result is 4.
    --likeCount_;
}

// Asking for the state that already holds changes nothing, because both branches check the list
// first.
void QZWorkViewItem::changedPraise(bool praised)
{
    if (praised)
        insertPraisedByCurUser();
    else
        removePraisedByCurUser();
}

// Chooses by type: "105" may fall back to a standard sentence, "104" goes through
// removeWhitespaceAndNewline, and any other type gives the content unchanged.
std::string QZWorkViewItem::contentExplained() const
{
    if (objectType_ == "105")
        return contentExplainedForShare();
    if (objectType_ == "104")
        return removeWhitespaceAndNewline(content_);
    return content_;
}

std::string QZWorkViewItem::contentExplainedForShare() const
{
    if (!content_.empty())
        return content_;
    // A post without text is described by whether it has attachments and files; the fixed sentence
    // is used when sharedAttachmentsText gives no value.
    return sharedAttachmentsText(!attachments_.empty(), !files_.empty()).value_or("发布了分享");
}

std::vector<std::shared_ptr<OAFileCenterFile>> QZWorkViewItem::fileObjects() const
{
    // A missing result becomes an empty vector, so callers can loop without a check.
    return OAFileCenterFile::instancesFromArray(files_).value_or(std::vector<std::shared_ptr<OAFileCenterFile>> {});
}
