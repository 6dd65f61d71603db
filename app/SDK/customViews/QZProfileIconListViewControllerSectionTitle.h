#pragma once
#include "platform/ui/CollectionView.h"

#include <memory>

namespace platform {
class Label;
}

// A section's title in the users sheet. Main thread only.
class QZProfileIconListViewControllerSectionTitle : public platform::CollectionReusableView {
public:
    explicit QZProfileIconListViewControllerSectionTitle(platform::Rect frame = {});
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Label> titleLabel_;
};
