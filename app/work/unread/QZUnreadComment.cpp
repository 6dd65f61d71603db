#include "work/unread/QZUnreadComment.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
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

std::shared_ptr<Contact> noticeContact(const Json& person)
{
    auto contact = Contact::fromDict(person.is_object() ? person : Json::object());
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
    commenter, postCreator, target, commenterAtUsers, commenterAtGroups, targetAtUsers, targetAtGroups,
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
    { "sourceIdInfo", NoticeMember::commenter }, { "postCreatorIdInfo", NoticeMember::postCreator },
    { "commentToUserIdInfo", NoticeMember::target }, { "commentAtUserInfo", NoticeMember::commenterAtUsers },
    { "commentAtGroupInfo", NoticeMember::commenterAtGroups }, { "commentToAtUserInfo", NoticeMember::targetAtUsers },
    { "commentToAtGroupInfo", NoticeMember::targetAtGroups },
};

// The later members are kept in a fixed slot each, not in a dictionary of
// their own: no key copied, no node made for each.
std::size_t laterSlotOf(NoticeMember member)
{
    return std::size_t(member) - std::size_t(NoticeMember::commenter);
}

constexpr std::size_t kLaterMembers = std::size_t(NoticeMember::other) - std::size_t(NoticeMember::commenter);
static_assert(kLaterMembers == std::size_t(QZUnreadComment::Later::count), "a slot for each member kept for later");

// The known names by their length: at most three share one.
constexpr std::size_t kLongestNoticeName = 23;
constexpr std::size_t kNamesOfOneLength = 3;

struct NoticeNamesByLength {
    std::array<std::array<std::int8_t, kNamesOfOneLength>, kLongestNoticeName + 1> at {};

    constexpr NoticeNamesByLength()
    {
        for (auto& names : at)
            for (auto& index : names)
                index = -1;
        for (std::size_t i = 0; i < std::size(kNoticeMembers); ++i) {
            auto& names = at[kNoticeMembers[i].name.size()];
            std::size_t free = 0;
            while (names[free] >= 0)
                ++free;
            names[free] = std::int8_t(i);
        }
    }
};

constexpr NoticeNamesByLength kNoticeNamesByLength;

NoticeMember noticeMemberOf(std::string_view key)
{
    if (key.size() > kLongestNoticeName)
        return NoticeMember::other;
    for (const std::int8_t index : kNoticeNamesByLength.at[key.size()]) {
        if (index < 0)
            break;
        if (kNoticeMembers[std::size_t(index)].name == key)
            return kNoticeMembers[std::size_t(index)].member;
    }
    return NoticeMember::other;
}

// A page's notices mostly name the same few people (the post's author is
// nearly always the signed-in user): a member equal to the one the notice
// read before on this thread had is shared, not copied again. Comparing
// allocates nothing; a copy allocates every key and text once more.
std::shared_ptr<const Json> sharedLaterMember(std::size_t slot, const Json& value)
{
    thread_local std::array<std::shared_ptr<const Json>, kLaterMembers> lastRead;
    auto& last = lastRead[slot];
    if (!last || *last != value)
        last = std::make_shared<const Json>(value);
    return last;
}

} // namespace

QZUnreadComment::QZUnreadComment(const Json& dict)
    : commenterReply_("同事回复")
    , postTitle_("同事圈分享")
{
    if (!dict.is_object())
        return;
    for (auto member = dict.begin(); member != dict.end(); ++member) {
        const Json& value = member.value();
        const NoticeMember kind = noticeMemberOf(member.key());
        switch (kind) {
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
        case NoticeMember::target:
            if (value.is_object())
                targetUserName_ = jsonStringAtPath(value, "fullname");
            [[fallthrough]];
        case NoticeMember::commenter:
        case NoticeMember::postCreator:
        case NoticeMember::commenterAtUsers:
        case NoticeMember::commenterAtGroups:
        case NoticeMember::targetAtUsers:
        case NoticeMember::targetAtGroups:
            later_[laterSlotOf(kind)] = sharedLaterMember(laterSlotOf(kind), value);
            break;
        case NoticeMember::other: break;
        }
    }
}

const Json& QZUnreadComment::keptLater(Later member) const
{
    static const Json none;
    const auto& kept = later_[std::size_t(member)];
    return kept ? *kept : none;
}

const std::shared_ptr<Contact>& QZUnreadComment::contactAt(std::shared_ptr<Contact>& slot, Later member) const
{
    if (!slot)
        slot = noticeContact(keptLater(member));
    return slot;
}

const QZUnreadComment::Contacts& QZUnreadComment::contactsAt(std::optional<Contacts>& slot, Later member) const
{
    if (!slot)
        slot = Contact::fromDicts(keptLater(member));
    return *slot;
}

const std::shared_ptr<Contact>& QZUnreadComment::commenterUser() const { return contactAt(commenterUser_, Later::commenter); }
const std::shared_ptr<Contact>& QZUnreadComment::postUser() const { return contactAt(postUser_, Later::postCreator); }
const std::shared_ptr<Contact>& QZUnreadComment::targetUser() const { return contactAt(targetUser_, Later::target); }
const QZUnreadComment::Contacts& QZUnreadComment::commenterAtUser() const { return contactsAt(commenterAtUser_, Later::commenterAtUsers); }
const QZUnreadComment::Contacts& QZUnreadComment::commenterAtGroup() const { return contactsAt(commenterAtGroup_, Later::commenterAtGroups); }
const QZUnreadComment::Contacts& QZUnreadComment::targetAtUser() const { return contactsAt(targetAtUser_, Later::targetAtUsers); }
const QZUnreadComment::Contacts& QZUnreadComment::targetAtGroup() const { return contactsAt(targetAtGroup_, Later::targetAtGroups); }

const std::string& QZUnreadComment::formattedData() const
{
    if (!formattedData_)
        formattedData_ = createdAt_.empty() ? std::string() : formatedDateStringStyleForSearch(createdAt_);
    return *formattedData_;
}
