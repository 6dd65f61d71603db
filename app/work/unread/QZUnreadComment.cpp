#include "work/unread/QZUnreadComment.h"

#include <nlohmann/json.hpp>

#include <string_view>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringDateDisplay.h"
#include "contacts/Contact.h"
#include "files/OAFileCenterFile.h"

namespace {

// A text member; a number is its decimal text (ids come both ways). Null,
// objects, arrays and booleans are the default.
std::string noticeText(const Json& value, const char* fallback)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer())
        return value.dump();
    return fallback;
}

std::shared_ptr<Contact> noticeContact(const Json& dict, const char* key)
{
    const auto found = dict.find(key);
    auto contact = Contact::fromDict(found != dict.end() && found->is_object() ? *found : Json::object());
    return contact ? contact : std::make_shared<Contact>();
}

// Only the texts of an array: a picture address is a text.
std::vector<std::string> noticeTexts(const Json& value)
{
    std::vector<std::string> texts;
    if (!value.is_array())
        return texts;
    for (const auto& element : value)
        if (element.is_string())
            texts.push_back(element.get<std::string>());
    return texts;
}

QZUnreadComment::Files noticeFiles(const Json& value)
{
    if (!value.is_array())
        return {};
    // Read where they are: an array of the objects alone would copy each.
    QZUnreadComment::Files files;
    for (const auto& element : value)
        if (element.is_object())
            if (auto file = OAFileCenterFile::instanceFromDict(element))
                files.push_back(std::move(file));
    return files;
}

bool noticeUnread(const Json& value)
{
    if (value.is_number())
        return value.get<double>() != 0;
    if (!value.is_string())
        return false;
    const auto& text = value.get_ref<const std::string&>();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return text.find_first_not_of('0') != std::string::npos;
}

enum class NoticeMember {
    commentContent, sourceId, commentId, postShortCut, objectId, postCreatorId, commentToContent, commentToUserId,
    unread, objectType, commentAttachments, commentNewAttachments, postAttachments, postNewAttachments,
    commentToAttachments, commentToNewAttachments, createdAt,
    // Kept as they come and read on first use: people and mentions.
    later,
    other,
};

// A list makes a record of every notice it sizes: one walk over the
// notice's members reads them all, and the whole dictionary is not kept
// (it would copy, and later free, all its texts once more for each). A
// notice has a dozen members or more: the names are told apart by their
// length first, which leaves one or two to compare, cheaper than hashing
// every name.
struct NoticeMemberName {
    std::string_view name;
    NoticeMember member;
};

constexpr NoticeMemberName kNoticeMembers[] = {
    { "commentContent", NoticeMember::commentContent }, { "sourceId", NoticeMember::sourceId },
    { "commentId", NoticeMember::commentId }, { "postShortCut", NoticeMember::postShortCut },
    { "objectId", NoticeMember::objectId }, { "postCreatorId", NoticeMember::postCreatorId },
    { "commentToContent", NoticeMember::commentToContent }, { "commentToUserId", NoticeMember::commentToUserId },
    { "unread", NoticeMember::unread }, { "objectType", NoticeMember::objectType },
    { "commentAttachments", NoticeMember::commentAttachments },
    { "commentNewAttachments", NoticeMember::commentNewAttachments },
    { "postAttachments", NoticeMember::postAttachments }, { "postNewAttachments", NoticeMember::postNewAttachments },
    { "commentToAttachments", NoticeMember::commentToAttachments },
    { "commentToNewAttachments", NoticeMember::commentToNewAttachments }, { "createdAt", NoticeMember::createdAt },
    { "sourceIdInfo", NoticeMember::later }, { "postCreatorIdInfo", NoticeMember::later },
    { "commentToUserIdInfo", NoticeMember::later }, { "commentAtUserInfo", NoticeMember::later },
    { "commentAtGroupInfo", NoticeMember::later }, { "commentToAtUserInfo", NoticeMember::later },
    { "commentToAtGroupInfo", NoticeMember::later },
};

NoticeMember noticeMemberOf(std::string_view key)
{
    for (const auto& known : kNoticeMembers)
        if (known.name.size() == key.size() && known.name == key)
            return known.member;
    return NoticeMember::other;
}

} // namespace

QZUnreadComment::QZUnreadComment(const Json& dict)
    : dict_(Json::object())
    , commenterReply_("同事回复")
    , postTitle_("同事圈分享")
{
    if (!dict.is_object())
        return;
    for (auto member = dict.begin(); member != dict.end(); ++member) {
        const Json& value = member.value();
        switch (noticeMemberOf(member.key())) {
        case NoticeMember::commentContent: commenterReply_ = noticeText(value, "同事回复"); break;
        case NoticeMember::sourceId: commenterOwnerId_ = noticeText(value, ""); break;
        case NoticeMember::commentId: commenterId_ = noticeText(value, ""); break;
        case NoticeMember::postShortCut: postTitle_ = noticeText(value, "同事圈分享"); break;
        case NoticeMember::objectId: postId_ = noticeText(value, ""); break;
        case NoticeMember::postCreatorId: postOwnerId_ = noticeText(value, ""); break;
        case NoticeMember::commentToContent:
            targetReply_ = noticeText(value, "");
            // Present with an empty text still answers a comment.
            hasTargetReply_ = !value.is_null();
            break;
        case NoticeMember::commentToUserId: targetId_ = noticeText(value, ""); break;
        case NoticeMember::unread: unread_ = noticeUnread(value); break;
        case NoticeMember::objectType: objectType_ = noticeText(value, ""); break;
        case NoticeMember::commentAttachments: commenterImages_ = noticeTexts(value); break;
        case NoticeMember::commentNewAttachments: commenterFiles_ = noticeFiles(value); break;
        case NoticeMember::postAttachments: postImages_ = noticeTexts(value); break;
        case NoticeMember::postNewAttachments: postFiles_ = noticeFiles(value); break;
        case NoticeMember::commentToAttachments: targetImages_ = noticeTexts(value); break;
        case NoticeMember::commentToNewAttachments: targetFiles_ = noticeFiles(value); break;
        case NoticeMember::createdAt: createdAt_ = noticeText(value, ""); break;
        case NoticeMember::later:
            dict_.emplace(member.key(), value);
            if (member.key() == "commentToUserIdInfo" && value.is_object())
                targetUserName_ = jsonStringAtPath(value, "fullname");
            break;
        case NoticeMember::other: break;
        }
    }
}

const std::shared_ptr<Contact>& QZUnreadComment::contactAt(std::shared_ptr<Contact>& slot, const char* key) const
{
    if (!slot)
        slot = noticeContact(dict_, key);
    return slot;
}

const QZUnreadComment::Contacts& QZUnreadComment::contactsAt(std::optional<Contacts>& slot, const char* key) const
{
    if (!slot) {
        const auto found = dict_.find(key);
        slot = found != dict_.end() ? Contact::fromDicts(*found) : Contacts {};
    }
    return *slot;
}

const std::shared_ptr<Contact>& QZUnreadComment::commenterUser() const { return contactAt(commenterUser_, "sourceIdInfo"); }
const std::shared_ptr<Contact>& QZUnreadComment::postUser() const { return contactAt(postUser_, "postCreatorIdInfo"); }
const std::shared_ptr<Contact>& QZUnreadComment::targetUser() const { return contactAt(targetUser_, "commentToUserIdInfo"); }
const QZUnreadComment::Contacts& QZUnreadComment::commenterAtUser() const { return contactsAt(commenterAtUser_, "commentAtUserInfo"); }
const QZUnreadComment::Contacts& QZUnreadComment::commenterAtGroup() const { return contactsAt(commenterAtGroup_, "commentAtGroupInfo"); }
const QZUnreadComment::Contacts& QZUnreadComment::targetAtUser() const { return contactsAt(targetAtUser_, "commentToAtUserInfo"); }
const QZUnreadComment::Contacts& QZUnreadComment::targetAtGroup() const { return contactsAt(targetAtGroup_, "commentToAtGroupInfo"); }

const std::string& QZUnreadComment::formattedData() const
{
    if (!formattedData_)
        formattedData_ = createdAt_.empty() ? std::string() : formatedDateStringStyleForSearch(createdAt_);
    return *formattedData_;
}
