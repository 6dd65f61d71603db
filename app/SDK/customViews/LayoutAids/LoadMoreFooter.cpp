/*
 * Builds a footer that shows a spinner and a loading text and lays the two out as one centred
 * group. The factory makes sure a builder is registered under the interface name, then asks the
 * registry for an instance. The builder creates both subviews and leaves weak references to them,
 * which layoutSubviews locks on each pass, so either one may be absent.
 */
#include "SDK/customViews/LayoutAids/LoadMoreFooter.h"

#include "platform/graphics/Font.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/ValueControls.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLoadMoreFooterHeight = 44;
constexpr double kLoadMoreFooterSpinnerSide = 20;
constexpr double kLoadMoreFooterGap = 8;

} // namespace

void LoadMoreFooter::registerInterface()
{
    // Makes repeated calls harmless: loadMoreFooter comes through here each time, and a builder
    // already held under this name stays.
    if (platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        return;
    platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder*) {
        auto footer = std::make_shared<LoadMoreFooter>(platform::Rect(0, 0, 320, kLoadMoreFooterHeight));
        footer->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
        footer->setBackgroundColor(platform::Color::clear());

        auto spinner = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::Gray);
        spinner->startAnimating();
        footer->addSubview(spinner);
        // The field is weak and the local pointer ends with the builder, so the view tree has to
        // keep the spinner alive.
        footer->spinner_ = spinner;

        auto label = std::make_shared<platform::Label>();
        label->setText(kLoadingText);
        label->setFont(platform::Font::systemFont(14));
        label->setTextColor(platform::Color::hex(0x999999));
        label->setBackgroundColor(platform::Color::clear());
        footer->addSubview(label);
        footer->label_ = label;
        return std::static_pointer_cast<platform::Responder>(footer);
    });
}

std::shared_ptr<LoadMoreFooter> LoadMoreFooter::loadMoreFooter()
{
    registerInterface();
    return platform::InterfaceRegistry::instantiateAs<LoadMoreFooter>(kInterfaceName);
}

LoadMoreFooter::LoadMoreFooter(platform::Rect frame)
    : platform::View(frame)
{
}

void LoadMoreFooter::layoutSubviews()
{
    View::layoutSubviews();
    // Spinner and text side by side, the pair centred.
    const platform::Rect box = bounds();
    auto spinner = spinner_.lock();
    auto label = label_.lock();
    const double textWidth = label ? std::ceil(label->sizeThatFits({ 0, 0 }).width) : 0;
    const double spinnerWidth = spinner ? kLoadMoreFooterSpinnerSide + kLoadMoreFooterGap : 0;
    // In a 320-point box with 80 points of text, x is (320 - 28 - 80) / 2 = 106 and the label
    // starts at 134. A pair wider than the box starts at 0, and the label's width is then cut to
    // what is left.
    double x = std::max(0.0, (box.width() - spinnerWidth - textWidth) / 2);
    if (spinner) {
        spinner->setFrame(platform::Rect(x, (box.height() - kLoadMoreFooterSpinnerSide) / 2, kLoadMoreFooterSpinnerSide,
            kLoadMoreFooterSpinnerSide));
        x += spinnerWidth;
    }
    if (label)
        label->setFrame(platform::Rect(x, 0, std::min(textWidth, box.width() - x), box.height()));
}
