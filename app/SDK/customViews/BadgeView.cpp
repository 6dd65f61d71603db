/*
 * Shows a short text on a picture that is stretched to fit it. setText shortens the text, hides
 * the badge if nothing is left, and otherwise sizes the label and then the badge around it. The
 * layout pass fits the background to the new bounds, redrawing it from the original picture in
 * nine slices when the size has changed, and centres the label.
 */
#include "SDK/customViews/BadgeView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/StringToNumber.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

// The picture stretched to a size by its one row and column after the caps;
// the corners and edges keep their pixels.
std::shared_ptr<platform::Image> badgeStretched(const std::shared_ptr<platform::Image>& image, platform::Size size,
    double leftCap, double topCap)
{
    if (!image || size.isEmpty())
        return image;
    const platform::Size from = image->size();
    // The caps are cut down so that one row and column stay free to stretch: a picture 10 wide
    // with a cap of 15 gets a left cap of 9 and a right cap of 0.
    leftCap = std::min(leftCap, std::max(0.0, from.width - 1));
    topCap = std::min(topCap, std::max(0.0, from.height - 1));
    const double rightCap = std::max(0.0, from.width - leftCap - 1);
    const double bottomCap = std::max(0.0, from.height - topCap - 1);
    const double xs[4] = { 0, leftCap, from.width - rightCap, from.width };
    const double ys[4] = { 0, topCap, from.height - bottomCap, from.height };
    // With caps of 15, a picture 31 wide drawn 50 wide has target edges 0, 15, 35, 50, so its one
    // middle point fills 20. Drawn 20 wide, the edges are 0, 15, 15, 20: the middle vanishes and
    // the right cap is squeezed.
    const double xd[4] = { 0, std::min(leftCap, size.width), std::max(size.width - rightCap, std::min(leftCap, size.width)), size.width };
    const double yd[4] = { 0, std::min(topCap, size.height), std::max(size.height - bottomCap, std::min(topCap, size.height)), size.height };
    platform::Canvas canvas(size, image->scale());
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            platform::Rect source(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]);
            platform::Rect target(xd[col], yd[row], xd[col + 1] - xd[col], yd[row + 1] - yd[row]);
            if (source.isEmpty() || target.isEmpty())
                continue;
            if (auto slice = image->croppedTo(source))
                canvas.drawImage(*slice, target);
        }
    return canvas.makeImage();
}

} // namespace

BadgeView::BadgeView(platform::Rect frame)
    : View(frame)
    , badgeImage_(bundleImage("tabbar_badge_ios7"))
    , backgroundImage_(std::make_shared<platform::ImageView>())
    , textLabel_(std::make_shared<platform::Label>())
{
    backgroundImage_->setImage(badgeImage_);
    textLabel_->setFont(platform::Font::systemFont(14));
    textLabel_->setTextColor(platform::Color::whiteColor());
    textLabel_->setBackgroundColor(platform::Color::clear());
    textLabel_->setNumberOfLines(1);
    textLabel_->setTextAlignment(platform::TextAlignment::Center);
    addSubview(backgroundImage_);
    addSubview(textLabel_);
    setBackgroundColor(platform::Color::clear());
}

void BadgeView::setText(const std::string& text)
{
    textLabel_->setText(integerValue(text) >= 100 ? "99+" : text);
    if (textLabel_->text().empty()) {
        setHidden(true);
        return;
    }
    setHidden(false);
    // The label goes first, because sizeThatFits reads the width of its frame.
    textLabel_->sizeToFit();
    sizeToFit();
    setNeedsLayout();
}

// Gives the text as shown, so after setting "120" it returns "99+".
std::string BadgeView::text() const
{
    return textLabel_->text();
}

platform::Size BadgeView::sizeThatFits(platform::Size) const
{
    platform::Size image = badgeImage_ ? badgeImage_->size() : platform::Size {};
    return { std::max(textLabel_->frame().width() + kTextPadding, image.width), image.height };
}

void BadgeView::layoutSubviews()
{
    View::layoutSubviews();
    platform::Rect whole(0, 0, bounds().width(), bounds().height());
    backgroundImage_->setFrame(whole);
    // The starting size of -1 by -1 equals no real size, so the first layout draws the background.
    if (whole.size != stretchedTo_) {
        stretchedTo_ = whole.size;
        backgroundImage_->setImage(badgeStretched(badgeImage_, whole.size, kImageCap, kImageCap));
    }
    textLabel_->setCenter(whole.center());
}
