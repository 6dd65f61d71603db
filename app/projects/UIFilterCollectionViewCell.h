#pragma once
#include <memory>

#include "platform/ui/CollectionView.h"

namespace platform {
class Label;
}

// One option chip of the filter panel: grey at once under the finger, back
// to white with a short fade.
class UIFilterCollectionViewCell : public platform::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "filterItemCell";
    static constexpr double kFadeDuration = 0.3;
    static constexpr platform::Color kHighlightColor = platform::Color::rgb(225, 227, 230);

    explicit UIFilterCollectionViewCell(platform::Rect frame = {});

    const std::shared_ptr<platform::Label>& titleNameLabel() const { return titleNameLabel_; }

    void setHighlighted(bool highlighted) override;
    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Label> titleNameLabel_;
};
