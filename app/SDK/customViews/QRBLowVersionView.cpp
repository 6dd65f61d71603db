/*
 * Builds a notice with a picture, a text and a button in code and lets it take over a container.
 * The class-level showInView registers a builder under a fixed name, gets an overlay from the
 * registry, gives it the message and the container, and ends in updateContent, which empties the
 * container and pins the overlay to its four edges. The overlay holds its label, button and
 * container weakly, so the view tree has to keep them alive. layoutSubviews then places the three
 * parts by hand from the overlay's own bounds.
 */
#include "SDK/customViews/QRBLowVersionView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/StoredValues.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"

#include <algorithm>

namespace {

constexpr const char* kLowVersionInterfaceName = "QRBLowVersionView";
constexpr double kLowVersionIconSide = 100;
constexpr double kLowVersionButtonWidth = 160;
constexpr double kLowVersionButtonHeight = 40;

std::shared_ptr<platform::Responder> buildLowVersionView()
{
    auto overlay = std::make_shared<QRBLowVersionView>();
    overlay->setBackgroundColor(platform::Color::rgb(245, 245, 245));

    auto icon = std::make_shared<platform::ImageView>(bundleImage("low_version_icon"));
    // No field keeps the picture; layoutSubviews finds it again by this tag, so the two numbers
    // must stay the same.
    icon->setTag(1);
    icon->setContentMode(platform::ContentMode::ScaleAspectFit);
    overlay->addSubview(icon);

    auto label = std::make_shared<platform::Label>();
    label->setFont(platform::Font::systemFont(15));
    label->setTextColor(platform::Color::rgb(102, 102, 102));
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setNumberOfLines(0);
    // The overlay's label and button fields are weak, so being a subview is what keeps each of
    // them alive once this function returns.
    overlay->addSubview(label);
    overlay->setContentLabel(label);

    auto button = std::make_shared<platform::Button>();
    button->setTitle(QRBLowVersionView::kUpdateButtonTitle);
    button->setTitleColor(platform::Color::whiteColor());
    button->setBackgroundColor(platform::Color::rgb(46, 134, 222));
    button->setCornerRadius(4);
    // The overlay owns the button and the button owns this handler; a strong pointer here would
    // close the circle and neither would ever be freed.
    std::weak_ptr<QRBLowVersionView> weak = overlay;
    button->addTarget(platform::ControlEvent::TouchUpInside, [weak](auto&&...) {
        if (auto self = weak.lock())
            self->update();
    });
    overlay->addSubview(button);
    overlay->setUpdateButton(button);

    // Called by hand because the overlay is built in code. The content is still empty here, so the
    // label stays blank until showInView sets the message.
    overlay->awakeFromNib();
    return overlay;
}

} // namespace

QRBLowVersionView::QRBLowVersionView() = default;
QRBLowVersionView::~QRBLowVersionView() = default;

void QRBLowVersionView::registerInterface()
{
    // Each showInView comes through here, so a builder already registered under the name is kept.
    if (!platform::InterfaceRegistry::hasBuilder(kLowVersionInterfaceName))
        platform::InterfaceRegistry::registerBuilder(kLowVersionInterfaceName,
            [](platform::Responder*) { return buildLowVersionView(); });
}

std::shared_ptr<QRBLowVersionView> QRBLowVersionView::showInView(const std::shared_ptr<platform::View>& view)
{
    return showInView(view, kDefaultContent);
}

std::shared_ptr<QRBLowVersionView> QRBLowVersionView::showInView(const std::shared_ptr<platform::View>& view,
    const std::string& message)
{
    if (!view)
        return nullptr;
    registerInterface();
    auto overlay = platform::InterfaceRegistry::instantiateAs<QRBLowVersionView>(kLowVersionInterfaceName);
    if (!overlay)
        return nullptr;
    // The message goes in first so that the layout at the end of updateContent measures the final
    // text. The container must be set before updateContent, which returns at once without one.
    overlay->setContent(message);
    overlay->setContainerView(view);
    overlay->updateContent();
    return overlay;
}

void QRBLowVersionView::awakeFromNib()
{
    if (auto label = contentLabel())
        label->setText(content_);
}

// Keeps the text in content_ as well, so awakeFromNib can hand it to the label. A new layout is
// asked for because the text's height moves the whole column.
void QRBLowVersionView::setContent(const std::string& content)
{
    content_ = content;
    if (auto label = contentLabel())
        label->setText(content_);
    setNeedsLayout();
}

// An empty address ends this silently; an address that cannot be opened leaves only a warning in
// the log, and the user sees no message in either case.
void QRBLowVersionView::update()
{
    const std::string url = appUpdateDownloadUrl();
    if (url.empty())
        return;
    if (!platform::UrlOpener::shared().openURL(url))
        platform::Log::warning("LowVersion", "the download address could not be opened");
}

void QRBLowVersionView::updateContent()
{
    auto container = containerView();
    if (!container)
        return;
    // The four edge constraints alone should decide the frame, without others derived from the
    // autoresizing mask.
    setTranslatesAutoresizingMaskIntoConstraints(false);
    // A copy of the list, so removing views from the container does not disturb the loop over it.
    auto former = container->subviews();
    for (auto& view : former)
        view->removeFromSuperview();
    // The overlay has to be in the container before constraints between the two are added.
    container->addSubview(sharedFromThis());
    container->bringSubviewToFront(this);
    applyNewConstraints();
    // The container goes first because its pass gives the overlay its size; the overlay's own pass
    // then places its parts within that size.
    container->layoutIfNeeded();
    layoutIfNeeded();
}

void QRBLowVersionView::applyNewConstraints()
{
    auto container = containerView();
    if (!container)
        return;
    // The former set is taken off before it is replaced, so repeated calls do not pile up
    // constraints on the container.
    container->removeConstraints(constraints2SuperView_);
    constraints2SuperView_ = buildConstraints2SuperView();
    container->addConstraints(constraints2SuperView_);
    container->setNeedsLayout();
}

std::vector<std::shared_ptr<platform::LayoutConstraint>> QRBLowVersionView::buildConstraints2SuperView()
{
    auto container = containerView();
    if (!container)
        return {};
    using platform::LayoutAttribute;
    auto self = sharedFromThis();
    std::vector<std::shared_ptr<platform::LayoutConstraint>> constraints;
    for (auto attribute : { LayoutAttribute::Top, LayoutAttribute::Left, LayoutAttribute::Right, LayoutAttribute::Bottom })
        constraints.push_back(platform::LayoutConstraint::create(self, attribute, platform::LayoutRelation::Equal,
            container, attribute, 1, 0));
    return constraints;
}

// Works from the top down with gaps of 20 and 24. With bounds of 375 by 667 and a text 36 high,
// the total is 100 + 20 + 36 + 24 + 40 = 220 and y starts at (667 - 220) / 2 - 30 = 193.5; the
// label then lies at 313.5 and the button at 373.5.
void QRBLowVersionView::layoutSubviews()
{
    View::layoutSubviews();
    // A column in the middle: picture, notice, button.
    const platform::Rect b = bounds();
    const double textWidth = std::max(0.0, b.size.width - 60);
    auto label = contentLabel();
    auto button = updateButton();
    auto icon = viewWithTag(1);
    double textHeight = 0;
    // The huge height leaves only the width as a limit, so the text wraps into as many lines as it
    // needs. Without a label the height counts as 0, but both gaps remain.
    if (label)
        textHeight = label->sizeThatFits({ textWidth, 1e6 }).height;
    const double total = kLowVersionIconSide + 20 + textHeight + 24 + kLowVersionButtonHeight;
    // The column sits 30 above the true middle; in a view too short for it, it starts at the top
    // edge instead of above it.
    double y = std::max(0.0, (b.size.height - total) / 2 - 30);
    if (icon)
        icon->setFrame({ (b.size.width - kLowVersionIconSide) / 2, y, kLowVersionIconSide, kLowVersionIconSide });
    y += kLowVersionIconSide + 20;
    if (label)
        label->setFrame({ 30, y, textWidth, textHeight });
    y += textHeight + 24;
    if (button)
        button->setFrame({ (b.size.width - kLowVersionButtonWidth) / 2, y, kLowVersionButtonWidth, kLowVersionButtonHeight });
}
