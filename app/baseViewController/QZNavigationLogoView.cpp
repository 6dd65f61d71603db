/*
 * Builds and lays out a navigation title with an optional logo before its text. viewFromNib
 * registers a builder that makes the view in code, then loads through it. The logo's hidden flag
 * is the state the methods share: setLogoImage sets it, and sizeThatFits and layoutSubviews read
 * it to decide whether to reserve room. Setters only request a layout, so fitFrame has to follow a
 * change of title or logo for the frame to match.
 */
#include "baseViewController/QZNavigationLogoView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/views/ViewNibLoading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kNavLogoSide = 18;
constexpr double kNavLogoGap = 5;
constexpr double kNavLogoBarHeight = 44;

} // namespace

std::shared_ptr<QZNavigationLogoView> QZNavigationLogoView::viewFromNib()
{
    if (!platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
            return std::make_shared<QZNavigationLogoView>();
        });
    // The leading :: selects the free template; without it the name would resolve to this static
    // member.
    return ::viewFromNib<QZNavigationLogoView>();
}

std::shared_ptr<platform::Image> QZNavigationLogoView::imageForStyle(unsigned style)
{
    switch (style) {
    case 0:
        return bundleImage("im_icon_rejectMsg.png");
    default:
        return nullptr;
    }
}

QZNavigationLogoView::QZNavigationLogoView()
    : platform::View(platform::Rect(0, 0, 200, kNavLogoBarHeight))
{
    setBackgroundColor(platform::Color::clear());
    logo_ = std::make_shared<platform::ImageView>(platform::Rect(0, 0, kNavLogoSide, kNavLogoSide));
    logo_->setHidden(true);
    addSubview(logo_);
    titleLabel_ = std::make_shared<platform::Label>();
    titleLabel_->setFont(platform::Font::boldSystemFont(17));
    titleLabel_->setTextColor(platform::Color::whiteColor());
    titleLabel_->setBackgroundColor(platform::Color::clear());
    addSubview(titleLabel_);
}

void QZNavigationLogoView::setTitle(const std::string& title)
{
    titleLabel_->setText(title);
    setNeedsLayout();
}

std::string QZNavigationLogoView::title() const
{
    return titleLabel_->text();
}

void QZNavigationLogoView::setStyle(unsigned style)
{
    if (style != 0)
        return;
    style_ = style;
    setLogoImage(imageForStyle(style));
}

std::shared_ptr<platform::Image> QZNavigationLogoView::logoImage() const
{
    return logo_->image();
}

void QZNavigationLogoView::setLogoImage(const std::shared_ptr<platform::Image>& image)
{
    logo_->setImage(image);
    logo_->setHidden(image == nullptr);
    setNeedsLayout();
}

// Ignores the size offered. A text 80.4 wide with a logo needs 80.4 + 18 + 5 = 103.4, rounded up
// to 104 so that the title is not squeezed.
platform::Size QZNavigationLogoView::sizeThatFits(platform::Size) const
{
    platform::Size text = titleLabel_->sizeThatFits({ 0, 0 });
    double width = text.width;
    if (!logo_->isHidden())
        width += kNavLogoSide + kNavLogoGap;
    return { std::ceil(width), kNavLogoBarHeight };
}

void QZNavigationLogoView::fitFrame()
{
    platform::Size size = sizeThatFits({ 0, 0 });
    setFrame(platform::Rect(0, 0, size.width, size.height));
    setNeedsLayout();
}

void QZNavigationLogoView::layoutSubviews()
{
    const double height = bounds().height();
    double x = 0;
    if (!logo_->isHidden()) {
        // At a height of 44 the logo sits at y 13 and the title starts at x 23.
        logo_->setFrame(platform::Rect(0, (height - kNavLogoSide) / 2, kNavLogoSide, kNavLogoSide));
        x = kNavLogoSide + kNavLogoGap;
    }
    platform::Size text = titleLabel_->sizeThatFits({ 0, 0 });
    // A view narrower than the logo's room would leave a negative width, which becomes 0.
    titleLabel_->setFrame(platform::Rect(x, 0, std::max(0.0, std::min(text.width, bounds().width() - x)), height));
}
