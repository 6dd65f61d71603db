#pragma once
#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/ui/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
}

// One approval flow of the chooser: its kind's icon, its title and a check
// mark when it is the record's flow.
class ApprovalFlowCell : public platform::TableViewCell {
public:
    static constexpr const char* kIdentifier = "ApprovalFlowCell";

    ApprovalFlowCell();
    ~ApprovalFlowCell() override;

    // Values that are not texts count as absent.
    void setApprovalObject(const Json& flow);
    void setProcessId(std::string id) { processId_ = std::move(id); }
    const std::string& curProcessId() const { return curProcessId_; }
    void setChecked(bool checked);
    bool isChecked() const { return checked_; }

    std::shared_ptr<platform::Label> title() const { return title_; }
    std::shared_ptr<platform::ImageView> icon() const { return icon_; }
    std::shared_ptr<platform::ImageView> checkImage() const { return checkImage_; }
    // The height the title needs at this width.
    double fittingHeight(double width) const;

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Label> title_;
    std::shared_ptr<platform::ImageView> icon_;
    std::shared_ptr<platform::ImageView> checkImage_;
    std::string curProcessId_;
    std::string processId_;
    bool checked_ = false;
};
