/*
 * Shows an icon and up to two visible texts in one of two arrangements. setStyle() stores the
 * style, dresses the labels through updateUIForStyle() and asks for layout; layoutSubviews() then
 * derives the frames from the bounds and the stored style, and hides the label that style has no
 * use for. The remaining setters pass their value on to a subview.
 */
#include "SDK/customViews/QZIconAndTitleAccessoryView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/FormatFunctions.h"
#include "store/ImageCache.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using platform::Rect;

QZIconAndTitleAccessoryView::QZIconAndTitleAccessoryView(Rect frame)
    : View(frame)
    , imageView_(std::make_shared<platform::ImageView>())
    , firstTitleLabel_(std::make_shared<platform::Label>())
    , secondTitleLabel_(std::make_shared<platform::Label>())
    , smallLabel_(std::make_shared<platform::Label>())
    , iconBackgroundView_(std::make_shared<platform::View>())
{
    imageView_->setContentMode(platform::ContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    // The background goes in first so that it lies beneath the icon, whose frame it shares.
    addSubview(iconBackgroundView_);
    addSubview(imageView_);
    addSubview(firstTitleLabel_);
    addSubview(secondTitleLabel_);
    addSubview(smallLabel_);
}

void QZIconAndTitleAccessoryView::setStyle(unsigned style)
{
    style_ = style;
    updateUIForStyle(style);
    setNeedsLayout();
}

// Changes fonts, colours and line counts only. It neither stores the style nor asks for layout, so
// setStyle() is the call that switches the arrangement. A style other than 0 or 1 changes nothing
// here.
void QZIconAndTitleAccessoryView::updateUIForStyle(unsigned style)
{
    if (style == kStyleTwoLines) {
        firstTitleLabel_->setFont(platform::Font::systemFont(14));
        firstTitleLabel_->setTextColor({ 0.31, 0.33, 0.36, 1 });
        secondTitleLabel_->setFont(platform::Font::systemFont(12));
        secondTitleLabel_->setTextColor({ 0.55, 0.56, 0.59, 1 });
    } else if (style == kStyleSmallCaption) {
        const auto grey = rgbaColor(139, 144, 151, 255);
        firstTitleLabel_->setFont(platform::Font::systemFont(13));
        firstTitleLabel_->setTextColor(grey);
        firstTitleLabel_->setNumberOfLines(2);
        smallLabel_->setFont(platform::Font::systemFont(10));
        smallLabel_->setTextColor(grey);
        smallLabel_->setNumberOfLines(1);
    }
}

void QZIconAndTitleAccessoryView::layoutSubviews()
{
    View::layoutSubviews();
    const double w = bounds().width(), h = bounds().height();
    // The view's height serves as both sides, which keeps the icon square.
    imageView_->setFrame(Rect(0, 0, h, h));
    iconBackgroundView_->setFrame(imageView_->frame());
    bringSubviewToFront(imageView_.get());
    constexpr double kGap = 10;
    if (style_ == kStyleTwoLines) {
        smallLabel_->setHidden(true);
        secondTitleLabel_->setHidden(false);
        // In a view 320 wide and 44 high the text starts at 54 and is 256 wide, leaving 10 free at
        // the right.
        const double left = h + kGap, width = w - left - kGap;
        const double firstHeight = firstTitleLabel_->font().lineHeight();
        const double secondHeight = secondTitleLabel_->font().lineHeight();
        firstTitleLabel_->setFrame(Rect(left, 5, width, firstHeight));
        // Measured up from the lower edge: with height 44 and a line height of 14 the second line
        // starts at 25.
        secondTitleLabel_->setFrame(Rect(left, h - 5 - secondHeight, width, secondHeight));
    } else if (style_ == kStyleSmallCaption) {
        constexpr double kEdge = 7;
        smallLabel_->setHidden(false);
        secondTitleLabel_->setHidden(true);
        // The caption is measured first because the title gets what it leaves. In a view 320 by
        // 44, a caption 30 wide starts at 283 and the title runs from 54 to 276.
        const double captionWidth = smallLabel_->sizeThatFits({ 0, 0 }).width;
        smallLabel_->setFrame(Rect(w - kEdge - captionWidth, 0, captionWidth, h));
        const double left = h + kGap;
        firstTitleLabel_->setFrame(Rect(left, 0, smallLabel_->frame().x() - kEdge - left, h));
    }
}

void QZIconAndTitleAccessoryView::setIconImage(std::shared_ptr<platform::Image> image)
{
    imageView_->setImage(std::move(image));
}

void QZIconAndTitleAccessoryView::setIconURL(const std::string& url)
{
    // An empty URL skips the cache and shows the placeholder. The lookup is made once per call, so
    // a picture cached later needs another call to appear.
    auto cached = url.empty() ? nullptr : ImageCache::sharedCache().imageForURL(url);
    imageView_->setImage(cached ? cached : bundleImage("placeholder"));
}

void QZIconAndTitleAccessoryView::setFirstLine(const std::string& text)
{
    firstTitleLabel_->setText(text);
}

void QZIconAndTitleAccessoryView::setSecondLine(const std::string& text)
{
    secondTitleLabel_->setText(text);
    setNeedsLayout();
}

void QZIconAndTitleAccessoryView::setSmallTitle(const std::string& text)
{
    smallLabel_->setText(text);
    // In style 0 the caption's width sets its own frame and the title's, so new text needs a new
    // layout.
    setNeedsLayout();
}

void QZIconAndTitleAccessoryView::setIconBackgroundColor(platform::Color color)
{
    iconBackgroundView_->setBackgroundColor(color);
}
