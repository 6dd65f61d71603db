#pragma once
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace platform {
class ActivityIndicatorView;
class Label;
}

// The last row of a paged list while more pages are to come: a grey spinner
// in the middle (started and stopped by the list) and an optional label slot.
class LoadMoreCell : public platform::TableViewCell {
public:
    explicit LoadMoreCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                          std::string reuseIdentifier = "LoadMoreCell");

    const std::shared_ptr<platform::ActivityIndicatorView>& spinner() const { return spinner_; }
    // The cell makes no label; one given here spans the cell, one point short
    // of its height.
    const std::shared_ptr<platform::Label>& label() const { return label_; }
    void setLabel(std::shared_ptr<platform::Label> label);

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ActivityIndicatorView> spinner_;
    std::shared_ptr<platform::Label> label_;
};
