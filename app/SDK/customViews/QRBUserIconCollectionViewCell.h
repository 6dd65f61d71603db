#pragma once
#include "platform/ui/CollectionView.h"

#include <memory>

namespace platform {
class Button;
class ImageView;
class Label;
}

// What the user-icon delegator fills in any cell style: a circular avatar, a
// name and a corner badge.
class QRBUserIconCell {
public:
    virtual ~QRBUserIconCell() = default;
    virtual std::shared_ptr<platform::ImageView> userIcon() const = 0;
    virtual std::shared_ptr<platform::Label> nameLabel() const = 0;
    virtual std::shared_ptr<platform::ImageView> badgeImageView() const = 0;
};

// The plain user-icon cell: the avatar on top, the name below it and the
// badge on the avatar's top right corner. Main thread only.
class QRBUserIconCollectionViewCell : public platform::CollectionViewCell, public QRBUserIconCell {
public:
    explicit QRBUserIconCollectionViewCell(platform::Rect frame = {});

    std::shared_ptr<platform::ImageView> userIcon() const override { return userIcon_; }
    void setUserIcon(std::shared_ptr<platform::ImageView> icon);
    std::shared_ptr<platform::Label> nameLabel() const override { return nameLabel_; }
    void setNameLabel(std::shared_ptr<platform::Label> label);
    std::shared_ptr<platform::ImageView> badgeImageView() const override { return badgeImageView_; }
    void setBadgeImageView(std::shared_ptr<platform::ImageView> badge);
    // The badge's width, set at each layout.
    double layerBageViewWidth() const { return layerBageViewWidth_; }

    void prepareForReuse() override;
    void layoutSubviews() override;

    static constexpr double kNameHeight = 20;

private:
    void replaceSubview(const std::shared_ptr<platform::View>& old, const std::shared_ptr<platform::View>& view);

    std::shared_ptr<platform::ImageView> userIcon_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::ImageView> badgeImageView_;
    double layerBageViewWidth_ = 20;
};
