#include "crm/foundation/views/CrmImageButtons.h"

#include <cmath>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void CrmImageRightButton::layoutSubviews()
{
    platform::Button::layoutSubviews();
    if (disabledImageRight_)
        return;
    auto image = imageView();
    auto title = titleLabel();
    auto imageFrame = image->frame();
    auto titleFrame = title->frame();
    // Edge insets set for the phone's layout move a title and a picture
    // there without shrinking them: this button places both itself, at
    // their natural sizes.
    if (auto picture = image->image()) {
        imageFrame.size = picture->size();
        imageFrame.origin.y = std::trunc((frame().height() - imageFrame.height()) / 2);
    }
    if (!title->text().empty())
        titleFrame.size.width = title->sizeThatFits({ 0, 0 }).width;
    const double width = frame().width();
    double titleWidth = titleFrame.width();
    double total = imageFrame.width() + titleWidth + 6;
    // Too long: the title gives way so that 6 points stay on each side.
    if (total > width - 12) {
        total = width - 12;
        titleWidth = total - imageFrame.width() - 6;
    }
    titleFrame.origin.x = std::trunc((width - total) / 2);
    titleFrame.size.width = titleWidth;
    title->setFrame(titleFrame);
    imageFrame.origin.x = titleFrame.maxX() + 6;
    image->setFrame(imageFrame);
}

void CrmImageUpButton::layoutSubviews()
{
    platform::Button::layoutSubviews();
    auto image = imageView();
    auto title = titleLabel();
    auto imageFrame = image->frame();
    auto titleFrame = title->frame();
    const auto size = frame().size;
    imageFrame.origin.y = std::trunc((size.height - imageFrame.height() - titleFrame.height() - 8) / 2);
    imageFrame.origin.x = std::trunc((size.width - imageFrame.width()) / 2);
    image->setFrame(imageFrame);
    titleFrame.origin.y = std::trunc(imageFrame.y() + imageFrame.height() + 8);
    titleFrame.origin.x = std::trunc((size.width - titleFrame.width()) / 2);
    title->setFrame(titleFrame);
}
