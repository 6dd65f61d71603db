/*
 * Builds a fixed-size card by one of two factories, moves it on and off the top-most screen, and
 * runs the caller's blocks when its buttons are tapped. Adding the card to a screen in show leads
 * to willMoveToSuperview, which puts in the dimming view and starts the drop; dismissAlert slides
 * the card out and removes both views once that has ended. The button handlers and the animations
 * need the card to be owned by a shared_ptr. alertShowType_, set by the factory, tells
 * layoutSubviews where the picture goes.
 */
#include "SDK/customViews/QZCustomAlertView/QZCustomAlertView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/views/ImageUtilities.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

// The buttons end at 286 + 44 = 330, which leaves 20 below them on the card of height 350.
constexpr double kCardButtonTop = 286;
constexpr double kCardButtonHeight = 44;
constexpr platform::Color kCardRightColor { 0.216, 0.616, 1.0, 1 };
constexpr platform::Color kCardLeftColor { 227 / 255.0, 100 / 255.0, 83 / 255.0, 1 };

std::shared_ptr<platform::Button> cardButton(platform::Rect frame, const std::string& title, platform::Color color)
{
    auto button = std::make_shared<platform::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(platform::Color::whiteColor());
    button->titleLabel()->setFont(platform::Font::boldSystemFont(16));
    // A picture of the button's own size in its colour, its corners rounded.
    button->setBackgroundImage(imageWithColorAndBoundsRadius(color, frame.size, 8));
    return button;
}

// Spans the whole card so that centred text sits in its middle. The text below starts at the
// label's lower edge: a top of 198 gives 198 + 25 = 223, a top of 138 gives 163.
std::shared_ptr<platform::Label> cardTitleLabel(double top, const std::string& title)
{
    auto label = std::make_shared<platform::Label>(platform::Rect(0, top, QZCustomAlertView::kAlertWidth, 25));
    label->setFont(platform::Font::boldSystemFont(17));
    label->setTextColor(platform::Color::white(0.29));
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setText(title);
    return label;
}

} // namespace

QZCustomAlertView::QZCustomAlertView()
    : View(platform::Rect(0, 0, kAlertWidth, kAlertHeight))
{
    setBackgroundColor(platform::Color::whiteColor());
    setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin | platform::Autoresizing::FlexibleRightMargin
        | platform::Autoresizing::FlexibleTopMargin | platform::Autoresizing::FlexibleBottomMargin);
}

QZCustomAlertView::~QZCustomAlertView() = default;

// sharedFromThis works only once a shared_ptr owns the card, so this must not be called from the
// constructor; the factories add the buttons after make_shared for that reason.
std::shared_ptr<QZCustomAlertView> QZCustomAlertView::self()
{
    return std::static_pointer_cast<QZCustomAlertView>(sharedFromThis());
}

std::shared_ptr<QZCustomAlertView> QZCustomAlertView::initWithTitle(const std::string& title,
    const std::shared_ptr<platform::Image>& contentImage, const std::string& contentText,
    const std::optional<std::string>& leftButtonTitle, const std::string& rightButtonTitle)
{
    auto card = std::make_shared<QZCustomAlertView>();
    card->setCornerRadius(12);
    card->alertShowType_ = 0;

    card->alertImageView_ = std::make_shared<platform::ImageView>(contentImage);
    card->addSubview(card->alertImageView_);

    card->alertTitleLabel_ = cardTitleLabel(198, title);
    card->addSubview(card->alertTitleLabel_);

    card->alertContentLabel_ = std::make_shared<platform::Label>(
        platform::Rect(8, card->alertTitleLabel_->frame().maxY(), 259, 50));
    card->alertContentLabel_->setNumberOfLines(0);
    card->alertContentLabel_->setTextAlignment(platform::TextAlignment::Center);
    card->alertContentLabel_->setTextColor(platform::Color::white(0.471));
    card->alertContentLabel_->setFont(platform::Font::systemFont(15));
    card->alertContentLabel_->setText(contentText);
    card->addSubview(card->alertContentLabel_);

    card->addButtons(leftButtonTitle, rightButtonTitle);
    card->addCloseButton();
    return card;
}

std::shared_ptr<QZCustomAlertView> QZCustomAlertView::initTextScrollWithTitle(const std::string& title,
    const std::shared_ptr<platform::Image>& contentImage, const std::string& contentText,
    const std::optional<std::string>& leftButtonTitle, const std::string& rightButtonTitle, bool showColseButton)
{
    auto card = std::make_shared<QZCustomAlertView>();
    card->setCornerRadius(10);
    card->setClipsToBounds(true);
    card->alertShowType_ = 1;

    auto header = std::make_shared<platform::ImageView>(bundleImage("new_feature"));
    if (auto image = header->image())
        header->setFrame(platform::Rect(0, 0, image->size().width, image->size().height));
    card->addSubview(header);
    card->alertImageView_ = std::make_shared<platform::ImageView>(contentImage);
    card->addSubview(card->alertImageView_);

    card->alertTitleLabel_ = cardTitleLabel(138, title);
    card->addSubview(card->alertTitleLabel_);

    card->alertContentTextView_ = std::make_shared<platform::TextView>(
        platform::Rect(8, card->alertTitleLabel_->frame().maxY(), 259, 100));
    card->alertContentTextView_->setEditable(false);
    card->alertContentTextView_->setTextAlignment(platform::TextAlignment::Left);
    card->alertContentTextView_->setTextColor(platform::Color::white(0.471));
    card->alertContentTextView_->setFont(platform::Font::systemFont(14));
    card->alertContentTextView_->setLineSpacing(5);
    card->alertContentTextView_->setText(contentText);
    card->addSubview(card->alertContentTextView_);

    card->addButtons(leftButtonTitle, rightButtonTitle);
    for (const auto& button : { card->leftBtn_, card->rightBtn_ }) {
        // The left button is null when the caller gave no left title.
        if (button) {
            button->setCornerRadius(8);
            button->setClipsToBounds(true);
        }
    }
    if (showColseButton)
        card->addCloseButton();
    return card;
}

void QZCustomAlertView::addButtons(const std::optional<std::string>& leftTitle, const std::string& rightTitle)
{
    // The card owns its buttons and they own their handlers, so a strong pointer in a handler
    // would form a cycle and the card would not be freed.
    std::weak_ptr<QZCustomAlertView> weakCard = self();
    if (leftTitle) {
        // Two buttons: 20.5 + 107 + 20 + 107 = 254.5, which leaves the same 20.5 on the right of
        // the 275 wide card.
        leftBtn_ = cardButton({ 20.5, kCardButtonTop, 107, kCardButtonHeight }, *leftTitle, kCardLeftColor);
        leftBtn_->addTarget(platform::ControlEvent::TouchUpInside, [weakCard](platform::Control&) {
            if (auto card = weakCard.lock())
                card->leftBtnClicked();
        });
        addSubview(leftBtn_);
        rightBtn_ = cardButton({ leftBtn_->frame().maxX() + 20, kCardButtonTop, 107, kCardButtonHeight }, rightTitle,
            kCardRightColor);
    } else {
        // A lone button fills the row: 20 + 235 + 20 = 275.
        rightBtn_ = cardButton({ 20, kCardButtonTop, 235, kCardButtonHeight }, rightTitle, kCardRightColor);
    }
    rightBtn_->addTarget(platform::ControlEvent::TouchUpInside, [weakCard](platform::Control&) {
        if (auto card = weakCard.lock())
            card->rightBtnClicked();
    });
    addSubview(rightBtn_);
}

void QZCustomAlertView::addCloseButton()
{
    // 235 + 32 = 267, so the button stands 8 from the right edge as it does from the top.
    closeBtn_ = std::make_shared<platform::Button>(platform::Rect(235, 8, 32, 32));
    closeBtn_->setImage(bundleImage("introduceCloseButton"));
    closeBtn_->setAccessibilityLabel("关闭");
    std::weak_ptr<QZCustomAlertView> weakCard = self();
    closeBtn_->addTarget(platform::ControlEvent::TouchUpInside, [weakCard](platform::Control&) {
        if (auto card = weakCard.lock())
            card->dismissAlert();
    });
    addSubview(closeBtn_);
}

void QZCustomAlertView::layoutSubviews()
{
    // Both frames are centred, 37.5 + 200 + 37.5 = 275 and 72.5 + 130 + 72.5 = 275, and end at the
    // title's top: 18 + 180 = 198 and 18 + 120 = 138.
    if (alertShowType_ == 0)
        alertImageView_->setFrame(platform::Rect(37.5, 18, 200, 180));
    else if (alertShowType_ == 1)
        alertImageView_->setFrame(platform::Rect(72.5, 18, 130, 120));
    View::layoutSubviews();
}

std::shared_ptr<platform::ViewController> QZCustomAlertView::appRootViewController()
{
    auto window = platform::Window::keyWindow();
    if (!window)
        return nullptr;
    auto top = window->rootViewController();
    // Follows the presented screens to the last one, since a card added to a covered screen would
    // not be seen.
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

void QZCustomAlertView::show()
{
    auto top = appRootViewController();
    // Without a key window or a root screen there is nothing to hold the card, so nothing is
    // shown.
    if (!top)
        return;
    auto view = top->view();
    const double width = view->frame().size.width;
    // Starts above the screen: from -380 a card 350 high ends at -30, out of sight until the drop.
    setFrame(platform::Rect((width - kAlertWidth) / 2, -380, kAlertWidth, kAlertHeight));
    view->addSubview(sharedFromThis());
}

void QZCustomAlertView::willMoveToSuperview(platform::View* newSuperview)
{
    // A null parent means that the card is being taken out, which needs neither background nor
    // drop.
    if (!newSuperview)
        return;
    // dismissAlert lets go of the old background when its slide ends, so showing the card again
    // makes a new one.
    if (!backImageView_) {
        backImageView_ = std::make_shared<platform::View>(newSuperview->bounds());
        backImageView_->setBackgroundColor(platform::Color::black());
        backImageView_->setAlpha(0.5);
        backImageView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
        // Pans and taps on the background are swallowed: only the card's
        // own buttons take it away.
        backImageView_->addGestureRecognizer(std::make_shared<platform::PanGestureRecognizer>());
        if (auto top = appRootViewController())
            top->view()->addSubview(backImageView_);
    }
    layoutIfNeeded();
    const platform::Size size = newSuperview->bounds().size;
    auto card = self();
    View::animate(kDropSeconds, [card, size] {
        // On a 375 by 667 screen the card lands at x = (375 - 275) / 2 = 50 and y = (667 - 350) /
        // 2 = 158.5.
        card->setFrame(platform::Rect((size.width - kAlertWidth) / 2, (size.height - kAlertHeight) / 2,
            kAlertWidth, kAlertHeight));
    });
}

void QZCustomAlertView::didMoveToSuperview()
{
    // The card arrives after its dimming view and lies above it.
    if (auto parent = superviewPtr(); parent && backImageView_ && backImageView_->superviewPtr() == parent)
        parent->bringSubviewToFront(this);
}

void QZCustomAlertView::dismissAlert()
{
    auto top = appRootViewController();
    const platform::Size size = top ? top->view()->bounds().size : superviewPtr() ? superviewPtr()->bounds().size
                                                                                  : platform::Size {};
    // The closures hold the card, so it lives until the slide has ended even if the caller has let
    // go of it.
    auto card = self();
    View::animate(kSlideOutSeconds, [card, size] {
        if (card->backImageView_)
            card->backImageView_->setBackgroundColor(platform::Color::clear());
        // The card's top meets the screen's lower edge, so it has just left sight.
        card->setFrame(platform::Rect((size.width - kAlertWidth) / 2, size.height, kAlertWidth, kAlertHeight));
    }, [card](bool) {
        // A second dismissAlert during the slide may have cleared the background already.
        if (card->backImageView_) {
            card->backImageView_->removeFromSuperview();
            card->backImageView_ = nullptr;
        }
        card->removeFromSuperview();
    });
    if (dismissBlock_)
        dismissBlock_();
}

// The dismissal comes first, so dismissBlock runs before leftBlock, and leftBlock finds the card
// already on its way out.
void QZCustomAlertView::leftBtnClicked()
{
    dismissAlert();
    if (leftBlock_)
        leftBlock_();
}

// With needDisplayWhenTapRightBtn_ set, neither the slide nor dismissBlock runs and the card stays
// up; rightBlock is called either way.
void QZCustomAlertView::rightBtnClicked()
{
    if (!needDisplayWhenTapRightBtn_)
        dismissAlert();
    if (rightBlock_)
        rightBlock_();
}
