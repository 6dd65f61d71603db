#pragma once
#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/ui/TableViewCell.h"

namespace platform {
class ImageView;
}
class Contact;

// The detail's one-line flow row. Record mode ("审批状态") sums up where the
// record stands; confirmation mode ("选择审批流程") names the chosen flow.
// The title is textLabel, the status detailTextLabel.
class ReimReviewSimpleCell : public platform::TableViewCell {
public:
    static constexpr const char* kRecordTitle = "审批状态";
    static constexpr const char* kConfirmTitle = "选择审批流程";
    static constexpr const char* kNoFlow = "请您选择审批流";

    ReimReviewSimpleCell();
    ~ReimReviewSimpleCell() override;

    void setData(const Json& entries, const Json& processes, const std::shared_ptr<Contact>& approver,
        const std::shared_ptr<Contact>& owner, const std::string& status, bool isDetail,
        const std::string& statusTitle, bool isSystem);
    void setData(const Json& entries, const Json& processes, const std::shared_ptr<Contact>& approver,
        const std::shared_ptr<Contact>& owner, const std::string& status);

    bool isCustom() const { return isCustom_; }
    bool isDetail() const { return isDetail_; }
    std::shared_ptr<platform::ImageView> statusIcon() const { return statusIcon_; }
    // The arrow, shown or hidden by the detail.
    void setDetailIconRightShown(bool shown);
    bool isDetailIconRightShown() const;

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ImageView> statusIcon_;
    bool isCustom_ = false;
    bool isDetail_ = false;
    std::string statusTitle_;
};
