#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "crm/foundation/CrmBaseModel.h"
#include "platform/foundation/Json.h"

// A follow-up: one entry in the sales history of a customer or an
// opportunity, a note written by a salesperson or a work object linked to
// the customer. Built from the follow-up object of a reply; the local cache
// keeps that object's JSON text and builds the follow-up again from it.
// Ids and counts are kept as delivered (a number or a text) and read through
// their integer value.
class CrmComment : public CrmBaseModel {
public:
    // The kinds of follow-up (`commentType`); any other code shows as a note
    // and opens nothing.
    enum Type : std::int64_t {
        CustomerNote = 0,
        OpportunityNote = 1,
        OutdoorCheckIn = 10,
        WorkReport = 11,
        Task = 12,
        CalendarEvent = 13,
    };
    // The object type of a follow-up in requests and notifications.
    static constexpr std::int64_t kObjectType = 407;

    CrmComment() = default;
    // Reads the object (initWithDictionary); anything but an object gives an
    // empty follow-up.
    explicit CrmComment(const Json& dict);

    // The operations, custom fields, "createdByIdInfo/fullname" and
    // "/avatar" first; then "id", "content", "ownerId" ("createdById" wins
    // when present), "customerId", "customerName", "subId" (the linked
    // record), "opportunityName" ("" when missing), "type", "attachment"
    // (a non-empty text split at every ",", empty pieces kept), the files of
    // "newAttachments", the counts, "createdAt" (milliseconds, the remainder
    // dropped; absent gives 1970) and "isLike" (true unless "0" or absent).
    void initWithDictionary(const Json& dict) override;
    // A copy carries the ids, the text, the owner, pictures, files and date;
    // not the type, the names, the counts or the like flag.
    void copy(const CrmBaseModel& other) override;

    // --- Ids, whole numbers only (see CrmSalesIds.h) ---
    std::optional<std::int64_t> commentId() const;
    void setCommentId(std::optional<std::int64_t> v);
    const Json& commentIdValue() const { return commentId_; }
    std::optional<std::int64_t> customerId() const;
    void setCustomerId(std::optional<std::int64_t> v);
    const Json& customerIdValue() const { return customerId_; }
    // The opportunity of type 1, the linked work object of types 10 to 13.
    std::optional<std::int64_t> opportunityId() const;
    const Json& opportunityIdValue() const { return opportunityId_; }
    void setOpportunityIdValue(Json v) { opportunityId_ = std::move(v); }
    std::optional<std::int64_t> ownerId() const;
    const Json& ownerIdValue() const { return ownerId_; }
    void setOwnerIdValue(Json v) { ownerId_ = std::move(v); }

    // The integer value of "type": 0 when it was absent or no integer.
    std::int64_t type() const;
    const Json& commentTypeValue() const { return commentType_; }
    void setCommentTypeValue(Json v) { commentType_ = std::move(v); }
    // Types 0 and 1 are notes; 10 to 13 link a work object; others show as
    // notes that open nothing.
    bool isLinkedWorkObject() const;

    const std::string& content() const { return content_; }
    void setContent(std::string v) { content_ = std::move(v); }
    const std::string& customerName() const { return customerName_; }
    void setCustomerName(std::string v) { customerName_ = std::move(v); }
    const std::string& opportunityName() const { return opportunityName_; }
    void setOpportunityName(std::string v) { opportunityName_ = std::move(v); }
    const std::string& ownerName() const { return ownerName_; }
    void setOwnerName(std::string v) { ownerName_ = std::move(v); }
    // The bare avatar URL; viewers append a size variant.
    const std::string& ownerIconUrl() const { return ownerIconUrl_; }
    void setOwnerIconUrl(std::string v) { ownerIconUrl_ = std::move(v); }
    const std::vector<std::string>& imageUrls() const { return imageUrls_; }
    void setImageUrls(std::vector<std::string> v) { imageUrls_ = std::move(v); }
    // Attachment dictionaries in the shape of a file's JSON.
    const Json& files() const { return files_; }
    void setFiles(Json v) { files_ = std::move(v); }
    // Whole seconds since 1970.
    double createDate() const { return createDate_; }
    void setCreateDate(double v) { createDate_ = v; }

    std::int64_t likeCount() const;
    void setLikeCount(std::int64_t v) { likeCount_ = v; }
    std::int64_t replyCount() const;
    void setReplyCount(std::int64_t v) { replyCount_ = v; }
    bool isLiked() const { return isLiked_; }
    void setIsLiked(bool v) { isLiked_ = v; }

    // The codes the server grants on the follow-up ("COMMENT_ACCESS", ...):
    // a feed gives every entry the page's list; one read from the cache has
    // only what its own object held. None read as an empty list.
    const std::vector<std::string>& operations() const;

    // The body of a new follow-up: type 0, the text, the uploaded pictures'
    // URLs joined by "," and one {"id"} per attached file.
    static Json writeBody(const std::string& text, const std::vector<std::string>& imageUrls,
        const std::vector<std::string>& fileIds);

protected:
    std::shared_ptr<CrmBaseModel> makeEmpty() const override { return std::make_shared<CrmComment>(); }

private:
    bool isLiked_ = false;
    Json commentId_;
    Json commentType_;
    Json opportunityId_;
    std::string opportunityName_;
    Json customerId_;
    std::string customerName_;
    std::string content_;
    Json ownerId_;
    std::string ownerName_;
    std::string ownerIconUrl_;
    std::vector<std::string> imageUrls_;
    Json files_ = Json::array();
    double createDate_ = 0;
    Json likeCount_;
    Json replyCount_;
};
