#include "work/unread/QZUnreadComment.h"

#include <nlohmann/json.hpp>

#include "SDK/categories/StringDateDisplay.h"
#include "contacts/Contact.h"
#include "files/OAFileCenterFile.h"

namespace {

// A text member; a number is its decimal text (ids come both ways). Null,
// objects, arrays and booleans are the default.
std::string noticeText(const Json& dict, const char* key, const std::string& fallback)
{
    const auto found = dict.find(key);
    if (found == dict.end())
        return fallback;
    if (found->is_string())
        return found->get<std::string>();
    if (found->is_number_integer())
        return found->dump();
    return fallback;
}

bool noticeHas(const Json& dict, const char* key)
{
    const auto found = dict.find(key);
    return found != dict.end() && !found->is_null();
}

std::shared_ptr<Contact> noticeContact(const Json& dict, const char* key)
{
    const auto found = dict.find(key);
    auto contact = Contact::fromDict(found != dict.end() && found->is_object() ? *found : Json::object());
    return contact ? contact : std::make_shared<Contact>();
}

// Only the texts of an array: a picture address is a text.
std::vector<std::string> noticeTexts(const Json& dict, const char* key)
{
    std::vector<std::string> texts;
    const auto found = dict.find(key);
    if (found == dict.end() || !found->is_array())
        return texts;
    for (const auto& element : *found)
        if (element.is_string())
            texts.push_back(element.get<std::string>());
    return texts;
}

QZUnreadComment::Files noticeFiles(const Json& dict, const char* key)
{
    const auto found = dict.find(key);
    if (found == dict.end() || !found->is_array())
        return {};
    Json objects = Json::array();
    for (const auto& element : *found)
        if (element.is_object())
            objects.push_back(element);
    return OAFileCenterFile::instancesFromArray(objects).value_or(QZUnreadComment::Files {});
}

bool noticeUnread(const Json& dict)
{
    const auto found = dict.find("unread");
    if (found == dict.end())
        return false;
    if (found->is_number())
        return found->get<double>() != 0;
    if (!found->is_string())
        return false;
    const auto& text = found->get_ref<const std::string&>();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return text.find_first_not_of('0') != std::string::npos;
}

} // namespace

QZUnreadComment::QZUnreadComment(const Json& dict)
    : dict_(dict.is_object() ? dict : Json::object())
{
    const Json& d = dict_;
    commenterReply_ = noticeText(d, "commentContent", "同事回复");
    commenterOwnerId_ = noticeText(d, "sourceId", "");
    commenterId_ = noticeText(d, "commentId", "");
    postTitle_ = noticeText(d, "postShortCut", "同事圈分享");
    postId_ = noticeText(d, "objectId", "");
    postOwnerId_ = noticeText(d, "postCreatorId", "");
    targetReply_ = noticeText(d, "commentToContent", "");
    targetId_ = noticeText(d, "commentToUserId", "");
    unread_ = noticeUnread(d);
    objectType_ = noticeText(d, "objectType", "");
    // Present with an empty text still answers a comment.
    hasTargetReply_ = noticeHas(d, "commentToContent");
    commenterImages_ = noticeTexts(d, "commentAttachments");
    commenterFiles_ = noticeFiles(d, "commentNewAttachments");
    postImages_ = noticeTexts(d, "postAttachments");
    postFiles_ = noticeFiles(d, "postNewAttachments");
    targetImages_ = noticeTexts(d, "commentToAttachments");
    targetFiles_ = noticeFiles(d, "commentToNewAttachments");
    createdAt_ = noticeText(d, "createdAt", "");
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
