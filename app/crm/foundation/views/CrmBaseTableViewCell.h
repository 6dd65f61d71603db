#pragma once
#include <memory>
#include <vector>

#include "platform/ui/TableViewCell.h"

namespace platform {
class Image;
class ImageView;
}

// The base of the CRM's rows: one look for the disclosure arrow, and on
// systems before 8 the list's icon on the swipe-to-delete button.
class CrmBaseTableViewCell : public platform::TableViewCell {
public:
    explicit CrmBaseTableViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
        std::string reuseIdentifier = {});

    const std::shared_ptr<platform::Image>& swipeIcon() const { return swipeIcon_; }
    void setSwipeIcon(std::shared_ptr<platform::Image> icon) { swipeIcon_ = std::move(icon); }

    void layoutSubviews() override;
    // Called as the row enters or leaves its swipe (delete confirmation).
    void willTransitionToState(bool showingDeleteConfirmation);
    void recurseAndReplaceSubViewIfDeleteConfirmationControl(const std::vector<std::shared_ptr<platform::View>>& views);

    // The arrow in use (nullptr until a disclosure row was laid out).
    std::shared_ptr<platform::ImageView> arrowView() const { return arrow_; }
    // How many walks of the subviews the swipe icon asked for (tests).
    int swipeWalks() const { return swipeWalks_; }

private:
    std::shared_ptr<platform::ImageView> arrow_;
    std::shared_ptr<platform::Image> swipeIcon_;
    int swipeWalks_ = 0;
};
