#pragma once
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace platform {
class Image;
class ImageView;
class Label;
}

// The count badge of tab bar items and the Me page: a white number on the
// badge picture, which stretches sideways for longer texts. Counts of 100
// and more read "99+"; an empty text hides the badge.
class BadgeView : public platform::View {
public:
    static constexpr double kTextPadding = 22;
    static constexpr double kImageCap = 15;

    explicit BadgeView(platform::Rect frame = {});

    void setText(const std::string& text);
    std::string text() const;

    std::shared_ptr<platform::ImageView> backgroundImage() const { return backgroundImage_; }
    std::shared_ptr<platform::Label> textLabel() const { return textLabel_; }

    // The text's width plus padding, at least the picture's width; the
    // picture's height.
    platform::Size sizeThatFits(platform::Size size) const override;
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Image> badgeImage_;
    // The size the background was stretched to: a new picture each layout
    // would ask for the next layout, without end.
    platform::Size stretchedTo_ { -1, -1 };
    std::shared_ptr<platform::ImageView> backgroundImage_;
    std::shared_ptr<platform::Label> textLabel_;
};
