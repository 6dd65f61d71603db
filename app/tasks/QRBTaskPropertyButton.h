#pragma once
#include <memory>

#include "SDK/customViews/QRBCellLikeButton.h"

namespace platform {
class ImageView;
class Label;
}

// One row of the task property panel, drawn like a table cell: an icon and
// a title that shows the property's value or the invitation to set it. The
// other two row kinds build on it. Main thread.
class QRBTaskPropertyButton : public QRBCellLikeButton {
public:
    static constexpr double kHeight = 44;
    static constexpr double kTitleLeft = 44;

    // Built at the screen's width, with a fixed height for the panel's stack.
    static std::shared_ptr<QRBTaskPropertyButton> viewFromNib();

    explicit QRBTaskPropertyButton(platform::Rect frame = {});

    const std::shared_ptr<platform::ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<platform::Label>& labelTitle() const { return labelTitle_; }

    void layoutSubviews() override;

protected:
    // Adds the icon and the title; subclasses add their own parts after.
    virtual void build();

private:
    std::shared_ptr<platform::ImageView> iconImageView_;
    std::shared_ptr<platform::Label> labelTitle_;
};
