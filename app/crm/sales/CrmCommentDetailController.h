#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "work/detailPage/QZWorkStatusDetailViewController.h"

class CrmComment;
class CrmCustomer;
namespace platform {
class Label;
}

// One follow-up on a page of its own, on the post-detail screen: its author
// and time, text, pictures and files, the customer or opportunity it belongs
// to, its likes and its replies. The follow-up is handed to the page as a
// detail dictionary; likes and replies go to the follow-up paths under
// object type 407. Every load asks for the replies, the follow-up and its
// likes; the page fills once the follow-up and the likes are both in. A
// follow-up whose id is no whole number asks for nothing. Main thread.
class CrmCommentDetailController : public QZWorkStatusDetailViewController {
public:
    static constexpr const char* kClassName = "CrmCommentDetailController";
    static constexpr const char* kObjectType = "407";
    static constexpr const char* kPageCode = "M00050";
    static constexpr const char* kRepliesApi = "followup/replies";
    static constexpr const char* kLikesApi = "followup/likes";
    static constexpr const char* kCustomerIcon = "crm_comment_customer.png";
    static constexpr const char* kOpportunityIcon = "crm_comment_detail_opportunity_icon";
    static constexpr const char* kOpportunityDetailController = "CrmOpportunityDetailController";

    CrmCommentDetailController();
    ~CrmCommentDetailController() override;

    // The follow-up shown; replaced by the one each load reads.
    void setComment(std::shared_ptr<CrmComment> comment) { comment_ = std::move(comment); }
    // (Named apart from the base's comment(), which opens the composer.)
    const std::shared_ptr<CrmComment>& commentRecord() const { return comment_; }
    // The customer of the opening screen (kept as a copy), handed to an
    // opportunity opened from the link.
    void setCustomer(const std::shared_ptr<CrmCustomer>& customer);
    const std::shared_ptr<CrmCustomer>& customer() const { return customer_; }
    // The opener has just read the follow-up from the server: the first load
    // shows it as it is instead of reading it again.
    void setCommentJustRead(bool justRead) { commentJustRead_ = justRead; }

    void viewDidLoad() override;
    std::string getPageCode() const override { return kPageCode; }

    // The detail dictionary of the follow-up, and the link's picture (none
    // for the kinds without a link).
    static Json commentToDic(const CrmComment& comment);
    static std::string linkIconName(const CrmComment& comment);
    // The replies in the form the page shows them.
    static Json repliesInDetailForm(const Json& replies);

    // Fills the page when the dictionary holds both the follow-up and its likes.
    void reloadByData(const Json& detail);

    void requestAll() override;
    void requestComments() override;
    Json processCommentData(const Json& replies) override;
    bool isNeedAt() const override { return false; }
    std::string likesApi() const override { return kLikesApi; }
    std::string commentApi() const override { return kRepliesApi; }
    void loadDetailHeader() override;
    // Type 1 opens the opportunity, type 0 the customer, each cutting the
    // stack before the first screen of its kind; other types open nothing.
    void onViewAssociateCustomer() override;

    std::shared_ptr<platform::Label> ownerNameLabel() const { return ownerNameLabel_; }
    std::shared_ptr<platform::Label> dateLabel() const { return dateLabel_; }

private:
    void openLinkedOpportunity();

    std::shared_ptr<CrmComment> comment_;
    std::shared_ptr<CrmCustomer> customer_;
    bool commentJustRead_ = false;
    // How many replies the page shows, once they came: a follow-up read
    // after them keeps that count.
    std::optional<std::int64_t> repliesShown_;
    // Answers of an earlier load (a like or a reply started a new one) are
    // dropped, so an older follow-up never overwrites a newer one.
    std::uint64_t loadRound_ = 0;
    std::shared_ptr<platform::Label> ownerNameLabel_;
    std::shared_ptr<platform::Label> dateLabel_;
};

// Makes "CrmCommentDetailController" from a follow-up record
// (std::shared_ptr<CrmComment>) through the screen registry. At start-up.
void registerCrmCommentDetailScreen();
