#pragma once
#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/graphics/Color.h"
#include "platform/ui/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
class View;
}
class MZEmojiLabel;
class MZEmojiLabelDelegate;

// What one history entry reads, worked out without a view. A result outside
// the known codes gives no status word (the label keeps its text) and counts
// as "another result" everywhere else.
struct ReviewStepLook {
    std::optional<std::string> statusText;
    platform::Color statusColor;
    std::string reviewerText;
    // Empty without a cause.
    std::string reasonText;
    platform::Color reasonColor;
    // The flow icon shows on a submission only.
    bool showsIcon = false;
    std::string iconName;
};
ReviewStepLook reviewStepLook(const Json& entry, const Json* previous, bool firstUnProcess, bool needHighline,
    bool reach);

// One entry of a record's history: a dot on the flow's line, what happened,
// who did it and when, and the reason given. Used as a plain view stacked in
// ReimReviewCell; it sets its own height.
class ReviewStatusCell : public platform::TableViewCell {
public:
    static constexpr double kTrailingSpace = 24;

    explicit ReviewStatusCell(platform::Rect frame = {});
    ~ReviewStatusCell() override;

    void setBFirstCell(bool first) { bFirstCell_ = first; }
    bool bFirstCell() const { return bFirstCell_; }
    void setData(const Json& entry, const Json* previous, const Json& processes, bool last, bool first,
        bool firstUnProcess, bool needHighline, bool reach);
    // Links in the reason go to this screen.
    void setLinkDelegate(std::weak_ptr<MZEmojiLabelDelegate> delegate);

    std::shared_ptr<platform::Label> statusLabel() const { return statusLabel_; }
    std::shared_ptr<platform::Label> reviewerLabel() const { return reviewerLabel_; }
    std::shared_ptr<MZEmojiLabel> reasonLabel() const { return reasonLabel_; }
    std::shared_ptr<platform::ImageView> statusIcon() const { return statusIcon_; }
    std::shared_ptr<platform::View> upperLine() const { return vline1_; }

private:
    bool bFirstCell_ = false;
    std::shared_ptr<platform::Label> statusLabel_;
    std::shared_ptr<platform::Label> reviewerLabel_;
    std::shared_ptr<MZEmojiLabel> reasonLabel_;
    std::shared_ptr<platform::View> vline1_;
    std::shared_ptr<platform::View> vline2_;
    std::shared_ptr<platform::View> dot_;
    std::shared_ptr<platform::ImageView> statusIcon_;
};
