#pragma once
#include <memory>

#include "platform/ui/CollectionView.h"

namespace platform {
class ImageView;
class Label;
}

// A tile of the CRM home: its picture above its title on white, framed by a
// hairline in the CRM's background grey; grey while touched.
class CrmMainPageCell : public platform::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "CrmMainPageCell";
    static constexpr double kUnhighlightDuration = 0.3;

    explicit CrmMainPageCell(platform::Rect frame = {});

    std::shared_ptr<platform::ImageView> icon() const { return icon_; }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    // A badge at the tile's corner; no tile shows it today.
    std::shared_ptr<platform::ImageView> cornerIcon() const { return cornerIcon_; }

    void setHighlighted(bool highlighted) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ImageView> icon_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::ImageView> cornerIcon_;
};
