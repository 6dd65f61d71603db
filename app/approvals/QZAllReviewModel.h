#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SDK/NetClient/QZModel.h"

class Contact;
class WorkFile;

// A filed approval or expense claim, as the lists and the workbench card read
// it. Codes stay texts on the wire; approvalStatusFromCode and
// approvalStepResultFromCode turn them into these enums once, and a code the
// client does not know gives nothing rather than an index past a name list.

constexpr const char* kReimburseType = "reimburse";

enum class ApprovalStatus {
    NotSubmitted = 0,
    Withdrawn = 1,
    InReview = 2,
    Rejected = 3,
    Approved = 4,
    FinanceRejected = 5,
    Deleted = 6,
    AwaitingCheck = 7,
    AwaitingPayment = 8,
    Paid = 9,
    Voided = 10,
};

// One step of a record's history ("reviews"/N/"result").
enum class ApprovalStepResult {
    NotArrived = 0,
    Submitted = 1,
    Approved = 2,
    Rejected = 3,
    Withdrawn = 4,
    FinanceRejected = 5,
    Deleted = 6,
    Delegated = 7,
    Voided = 8,
};

// Only the plain decimal texts "0" to "10" ("8" for results): a sign, a
// leading zero, blanks or anything else give nothing.
std::optional<ApprovalStatus> approvalStatusFromCode(std::string_view code);
std::optional<ApprovalStepResult> approvalStepResultFromCode(std::string_view code);
// "未提交" … "已作废"; "" for a code outside the list.
std::string approvalStatusName(std::string_view code);
// The history screen's words for a step: "未到达" … "已作废"; nothing for a
// result outside the list.
std::optional<std::string> approvalStepResultName(std::string_view code);
bool isReimburseType(std::string_view type);

class QZAllReviewModel : public QZModel {
public:
    QZAllReviewModel();
    // Any value: keys that are missing or of the wrong kind leave their
    // property empty; "files" is always a list.
    explicit QZAllReviewModel(const Json& dict);
    ~QZAllReviewModel() override;

    const std::string& mId() const { return mId_; }
    void setMId(std::string v) { mId_ = std::move(v); }
    const std::string& number() const { return number_; }
    void setNumber(std::string v) { number_ = std::move(v); }
    const std::shared_ptr<Contact>& ownerInfo() const { return ownerInfo_; }
    void setOwnerInfo(std::shared_ptr<Contact> v) { ownerInfo_ = std::move(v); }
    const std::shared_ptr<Contact>& approverInfo() const { return approverInfo_; }
    void setApproverInfo(std::shared_ptr<Contact> v) { approverInfo_ = std::move(v); }
    const std::string& type() const { return type_; }
    void setType(std::string v) { type_ = std::move(v); }
    // Whatever the record holds at "process", "reviews" and "meta"; absent
    // for a missing or null key.
    const Json& process() const { return *process_; }
    const Json& reviews() const { return *reviews_; }
    const Json& meta() const { return *meta_; }
    const std::string& startTime() const { return startTime_; }
    const std::string& lastUpdateTime() const { return lastUpdateTime_; }
    void setLastUpdateTime(std::string v) { lastUpdateTime_ = std::move(v); }
    const std::string& status() const { return status_; }
    void setStatus(std::string v) { status_ = std::move(v); }
    const std::vector<std::shared_ptr<WorkFile>>& files() const { return files_; }

    // meta "title" as text, "" without one.
    std::string title() const;
    bool isReimburse() const { return isReimburseType(type_); }

private:
    std::string mId_;
    std::string number_;
    std::shared_ptr<Contact> ownerInfo_;
    std::shared_ptr<Contact> approverInfo_;
    std::string type_;
    std::shared_ptr<const Json> process_;
    std::shared_ptr<const Json> reviews_;
    std::string startTime_;
    std::string lastUpdateTime_;
    std::string status_;
    std::shared_ptr<const Json> meta_;
    std::vector<std::shared_ptr<WorkFile>> files_;
};
