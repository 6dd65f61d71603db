/*
 * Shows a section's title as small grey text on a light strip, with the label laid out again from
 * the current bounds.
 */
#include "SDK/customViews/QZProfileIconListViewControllerSectionTitle.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

QZProfileIconListViewControllerSectionTitle::QZProfileIconListViewControllerSectionTitle(platform::Rect frame)
    : platform::CollectionReusableView(frame)
    , titleLabel_(std::make_shared<platform::Label>())
{
    setBackgroundColor(platform::Color::rgb(245, 245, 245));
    titleLabel_->setFont(platform::Font::systemFont(13));
    titleLabel_->setTextColor(platform::Color::rgb(130, 130, 130));
    addSubview(titleLabel_);
}

void QZProfileIconListViewControllerSectionTitle::layoutSubviews()
{
    platform::CollectionReusableView::layoutSubviews();
    // 15 points stay free on each side: width 300 gives a 270 label, and below 30 it is 0, not
    // negative.
    titleLabel_->setFrame({ 15, 0, std::max(0.0, bounds().size.width - 30), bounds().size.height });
}
