/*
 * Turns a follow-up's JSON into a record and builds the JSON body for writing a new one. Ids, type
 * and counts are stored just as delivered and converted each time they are read, so a number and a
 * text holding a number both work. Names, content, pictures and date are converted once, while the
 * dictionary is read. Pictures travel as one comma-separated text, which is split on reading and
 * joined again on writing.
 */
#include "crm/sales/CrmComment.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/DictionaryAdditions.h"
#include "crm/sales/CrmSalesIds.h"

namespace {

// The member as delivered; absent (a discarded value) when missing.
Json commentDelivered(const Json& dict, const char* key)
{
    // A key that is present with null comes back as null, not as absent.
    auto it = dict.find(key);
    return it == dict.end() ? jsonAbsent() : *it;
}

Json commentIdJson(std::optional<std::int64_t> v)
{
    // Clearing an id stores the same absent value that a missing key leaves, so the getters treat
    // both cases alike.
    return v ? Json(*v) : jsonAbsent();
}

// The integer value of a commentDelivered number or text; 0 for anything else.
std::int64_t commentIntegerValue(const Json& value)
{
    if (value.is_number() || value.is_boolean())
        return jsonNumberAsInt64(value);
    if (value.is_string())
        return std::strtoll(value.get_ref<const std::string&>().c_str(), nullptr, 10);
    return 0;
}

// Every piece between commas, the empty ones too: the pictures keep their
// places.
std::vector<std::string> commentCommaPieces(const std::string& text)
{
    // "a,,b" gives "a", "" and "b". An empty text gives one empty piece, not none, which is why
    // initWithDictionary checks for a non-empty text before calling.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        pieces.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return pieces;
}

} // namespace

CrmComment::CrmComment(const Json& dict)
{
    initWithDictionary(dict);
}

void CrmComment::initWithDictionary(const Json& dict)
{
    // Anything but an object leaves the record as it was; with an object, a missing key resets its
    // field instead of keeping the old value.
    if (!dict.is_object())
        return;
    CrmBaseModel::initWithDictionary(dict);
    ownerName_ = jsonStringAtPath(dict, "createdByIdInfo/fullname");
    ownerIconUrl_ = jsonStringAtPath(dict, "createdByIdInfo/avatar");
    commentId_ = commentDelivered(dict, "id");
    content_ = jsonStringAtPath(dict, "content");
    ownerId_ = commentDelivered(dict, "ownerId");
    // createdById wins over ownerId when both are there: with ownerId 7 and createdById 9 the
    // owner is 9. That keeps the id in step with the name and avatar, which come from
    // createdByIdInfo.
    if (dict.contains("createdById"))
        ownerId_ = dict["createdById"];
    customerId_ = commentDelivered(dict, "customerId");
    customerName_ = jsonStringAtPath(dict, "customerName");
    opportunityId_ = commentDelivered(dict, "subId");
    opportunityName_ = jsonStringAtPath(dict, "opportunityName");
    commentType_ = commentDelivered(dict, "type");
    const Json attachment = commentDelivered(dict, "attachment");
    imageUrls_ = isNonEmptyString(attachment) ? commentCommaPieces(attachment.get<std::string>()) : std::vector<std::string>();
    files_ = jsonArrayAtPath(dict, "newAttachments");
    likeCount_ = commentDelivered(dict, "likeCount");
    replyCount_ = commentDelivered(dict, "replyCount");
    // Integer division: 999 ms after a full second still read as that second.
    createDate_ = static_cast<double>(jsonIntegerAtPath(dict, "createdAt", 0) / 1000);
    // Only the text "0" means not liked, and a missing key gives that same text.
    isLiked_ = getStringValueForKey(dict, "isLike", "0") != "0";
}

// Type, customer and opportunity names, like state and both counts are not taken over; they keep
// this record's own values.
void CrmComment::copy(const CrmBaseModel& other)
{
    CrmBaseModel::copy(other);
    // Another kind of model passes on only its base part.
    const auto* from = dynamic_cast<const CrmComment*>(&other);
    if (!from)
        return;
    commentId_ = from->commentId_;
    opportunityId_ = from->opportunityId_;
    customerId_ = from->customerId_;
    content_ = from->content_;
    ownerId_ = from->ownerId_;
    ownerName_ = from->ownerName_;
    ownerIconUrl_ = from->ownerIconUrl_;
    imageUrls_ = from->imageUrls_;
    createDate_ = from->createDate_;
    files_ = from->files_;
}

std::optional<std::int64_t> CrmComment::commentId() const { return crmIdNumber(commentId_); }
void CrmComment::setCommentId(std::optional<std::int64_t> v) { commentId_ = commentIdJson(v); }
std::optional<std::int64_t> CrmComment::customerId() const { return crmIdNumber(customerId_); }
void CrmComment::setCustomerId(std::optional<std::int64_t> v) { customerId_ = commentIdJson(v); }
std::optional<std::int64_t> CrmComment::opportunityId() const { return crmIdNumber(opportunityId_); }
std::optional<std::int64_t> CrmComment::ownerId() const { return crmIdNumber(ownerId_); }

// A missing or unreadable type gives 0, the type writeBody sends, and crmCommentCellClassForType
// shows it as an ordinary row.
std::int64_t CrmComment::type() const { return commentIntegerValue(commentType_); }

bool CrmComment::isLinkedWorkObject() const
{
    const auto t = type();
    // A range test, so it relies on the linked types having consecutive values with OutdoorCheckIn
    // lowest and CalendarEvent highest.
    return t >= OutdoorCheckIn && t <= CalendarEvent;
}

std::int64_t CrmComment::likeCount() const { return commentIntegerValue(likeCount_); }
std::int64_t CrmComment::replyCount() const { return commentIntegerValue(replyCount_); }

const std::vector<std::string>& CrmComment::operations() const
{
    // Static because a reference is returned: the empty list must outlive the call.
    static const std::vector<std::string> none;
    const auto& codes = CrmBaseModel::operations();
    return codes ? *codes : none;
}

Json CrmComment::writeBody(const std::string& text, const std::vector<std::string>& imageUrls,
    const std::vector<std::string>& fileIds)
{
    std::string joined;
    // Pictures "a" and "b" become "a,b". No pictures give an empty text, which reads back as an
    // empty list. An address that itself holds a comma would come back as two pieces.
    for (std::size_t i = 0; i < imageUrls.size(); ++i)
        joined += (i ? "," : "") + imageUrls[i];
    // Made as an array from the start, so that without files the body carries [] and not null.
    Json files = Json::array();
    for (const auto& id : fileIds)
        files.push_back(Json { { "id", id } });
    return Json { { "type", 0 }, { "content", text }, { "attachment", joined }, { "newAttachments", files } };
}
