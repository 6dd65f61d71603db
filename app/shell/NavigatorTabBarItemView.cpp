/*
 * Draws one tab as two stacked variants, selected and unselected, and switches between them by
 * alpha. State changes such as setSelected, reloadItem and entering a window set fields and then
 * force a layout pass; layoutSubviews turns those fields into loaded pictures, frames and alphas.
 * The badge is separate, made and placed by setBadgeText. Touches land on a button filling the
 * view, which passes them through pressed to the delegate. Instances come from create, because the
 * subviews need a shared owner.
 */
#include "shell/NavigatorTabBarItemView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/StringToNumber.h"
#include "SDK/customViews/BadgeView.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shell/NavigatorTabBarItemViewDelegate.h"

#include <utility>


namespace {

constexpr platform::Color kNavigatorSelectedTitleColor = platform::Color::rgb(0, 145, 234);
// The platform's light grey (white 2/3).
constexpr platform::Color kNavigatorUnselectedTitleColor = platform::Color::white(2.0 / 3.0);

} // namespace

std::shared_ptr<NavigatorTabBarItemView> NavigatorTabBarItemView::create(NavigatorTabBarItem item)
{
    // Two steps, since buildSubviews calls sharedFromThis, which needs the shared pointer made
    // here.
    auto view = std::make_shared<NavigatorTabBarItemView>(std::move(item));
    view->buildSubviews();
    return view;
}

NavigatorTabBarItemView::NavigatorTabBarItemView(NavigatorTabBarItem item)
    : platform::View(platform::Rect(0, 0, kWidth, kHeight))
    , item_(std::move(item))
{
}

void NavigatorTabBarItemView::buildSubviews()
{
    // Added first, so it lies beneath pictures and titles; these have user interaction switched
    // off so that they do not take the press from it.
    button_ = std::make_shared<platform::Button>(bounds(), platform::ButtonType::Custom);
    button_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    // Held weakly: the view owns the button.
    std::weak_ptr<View> weakSelf = sharedFromThis();
    button_->addTarget(platform::ControlEvent::TouchDown, [weakSelf](platform::Control&) {
        // Once the view is gone, lock gives null, the cast keeps it null and the press is dropped.
        if (auto self = std::static_pointer_cast<NavigatorTabBarItemView>(weakSelf.lock()))
            self->pressed();
    });
    addSubview(button_);

    selectedImageView_ = std::make_shared<platform::ImageView>();
    unSelectedImageView_ = std::make_shared<platform::ImageView>();
    selectedImageView_->setUserInteractionEnabled(false);
    unSelectedImageView_->setUserInteractionEnabled(false);
    addSubview(selectedImageView_);
    addSubview(unSelectedImageView_);

    // Spans 36 to 48 of the item's height of 52 and clips both labels, which lie exactly over each
    // other.
    titleWrapperView_ = std::make_shared<platform::View>(platform::Rect(0, kTitleTop, kWidth, kTitleHeight));
    titleWrapperView_->setClipsToBounds(true);
    titleWrapperView_->setUserInteractionEnabled(false);
    titleWrapperView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    auto makeTitle = [this](platform::Color color) {
        auto label = std::make_shared<platform::Label>(titleWrapperView_->bounds());
        label->setFont(platform::Font::systemFont(kTitleFontSize));
        label->setBackgroundColor(platform::Color::clear());
        label->setTextColor(color);
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
        titleWrapperView_->addSubview(label);
        return label;
    };
    selectedTitleLabel_ = makeTitle(kNavigatorSelectedTitleColor);
    unSelectedTitleLabel_ = makeTitle(kNavigatorUnselectedTitleColor);
    addSubview(titleWrapperView_);

    // Comes last because it fills the labels and image views made above.
    reloadItem();
}

void NavigatorTabBarItemView::setItem(NavigatorTabBarItem item)
{
    // An equal item returns early, which keeps the pictures already decoded.
    if (item == item_)
        return;
    item_ = std::move(item);
    reloadItem();
}

void NavigatorTabBarItemView::reloadItem()
{
    // The button is the first subview made, so a null one means buildSubviews has not run and
    // there is nothing to fill.
    if (!button_)
        return;
    selectedTitleLabel_->setText(item_.title);
    unSelectedTitleLabel_->setText(item_.title);
    // Decoded again when next shown.
    selectedImageView_->setImage(nullptr);
    unSelectedImageView_->setImage(nullptr);
    // The flags must be cleared together with the images: loadPicture skips a variant whose flag
    // is set, and the item would stay without a picture.
    selectedImageLoaded_ = false;
    unselectedImageLoaded_ = false;
    setNeedsLayout();
    layoutIfNeeded();
}

void NavigatorTabBarItemView::setSelected(bool selected, bool animated)
{
    // Set before the layout is forced, because layoutSubviews reads it to choose picture and
    // alphas.
    selected_ = selected;
    if (!animated) {
        setNeedsLayout();
        layoutIfNeeded();
        return;
    }
    // Running the layout inside the animation block is what makes the alpha changes a cross-fade
    // of 0.2 seconds.
    platform::View::animate(kSelectionFadeDuration, [this] {
        setNeedsLayout();
        layoutIfNeeded();
    });
}

void NavigatorTabBarItemView::layoutSubviews()
{
    platform::View::layoutSubviews();
    if (!button_)
        return;
    // The picture that shows from now on (also the one a cross-fade turns
    // to); the other waits until its state is chosen. Nothing is decoded
    // before the bar is on screen: the item is laid out once before its
    // first state is set.
    if (window()) {
        if (selected_)
            loadPicture(*selectedImageView_, item_.selectedImageName, selectedImageLoaded_);
        else
            loadPicture(*unSelectedImageView_, item_.unselectedImageName, unselectedImageLoaded_);
    }
    const double width = bounds().size.width;
    titleWrapperView_->setFrame(platform::Rect(0, kTitleTop, width, kTitleHeight));
    selectedTitleLabel_->setFrame(titleWrapperView_->bounds());
    unSelectedTitleLabel_->setFrame(titleWrapperView_->bounds());
    // Runs after the loading above, since the frame takes the picture's own size: one 24 wide in
    // an item of 80 starts at x 28. A variant not loaded yet gets an empty frame.
    for (const auto& imageView : { selectedImageView_, unSelectedImageView_ }) {
        platform::Size size = imageView->image() ? imageView->image()->size() : platform::Size {};
        imageView->setFrame(platform::Rect((width - size.width) / 2, kImageTop, size.width, size.height));
    }
    // The two variants' alphas always add up to 1, so exactly one shows at rest.
    const double on = selected_ ? 1 : 0;
    selectedTitleLabel_->setAlpha(on);
    selectedImageView_->setAlpha(on);
    unSelectedTitleLabel_->setAlpha(1 - on);
    unSelectedImageView_->setAlpha(1 - on);
}

void NavigatorTabBarItemView::didMoveToWindow()
{
    if (!window())
        return;
    // Layout passes made outside a window load no picture, so entering one asks for another pass.
    setNeedsLayout();
    layoutIfNeeded();
}

void NavigatorTabBarItemView::loadPicture(platform::ImageView& view, const std::string& name, bool& loaded)
{
    // The flag is set before the name is checked, so each variant gets one attempt until
    // reloadItem clears it; an empty name uses that attempt up too.
    if (std::exchange(loaded, true) || name.empty())
        return;
    view.setImage(bundleImage(name));
}

void NavigatorTabBarItemView::setBadgeText(const std::string& text)
{
    // The text is kept as given: for "120" badgeText returns "120" while the badge reads "99+".
    // The bar's dot rule depends on this value.
    if (text != badgeText_)
        badgeText_ = text;
    if (!badgeView_) {
        badgeView_ = std::make_shared<BadgeView>();
        badgeView_->setHidden(true);
        badgeView_->setUserInteractionEnabled(false);
        badgeView_->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin);
        addSubview(badgeView_);
    }
    // The view is only hidden, so the next count reuses it.
    if (text.empty() || text == "0") {
        badgeView_->setHidden(true);
        return;
    }
    // "99" stays as it is and "100" becomes "99+". The text goes in before sizeToFit, as the
    // fitted size depends on it.
    badgeView_->setText(intValue(text) >= 100 ? std::string("99+") : text);
    badgeView_->sizeToFit();
    const platform::Size fitted = badgeView_->frame().size;
    // In an item 80 wide the badge starts at x 45, just right of the centre. layoutSubviews does
    // not place it again.
    badgeView_->setFrame(platform::Rect(bounds().size.width * 0.5 + 5, 0, fitted.width, fitted.height));
    badgeView_->setHidden(false);
    bringSubviewToFront(badgeView_.get());
}

void NavigatorTabBarItemView::pressed()
{
    if (auto delegate = delegate_.lock())
        delegate->navigatorTabBarItemViewPressed(*this);
}
