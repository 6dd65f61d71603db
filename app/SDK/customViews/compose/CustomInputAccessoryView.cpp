/*
 * Builds a bar of tool buttons from a bit mask and passes their taps to a delegate.
 * setCustomIAVMode() throws away the old controls and makes new ones, addButton() gives each tool
 * a tag, and buttonOnClick() picks the delegate's operation by that tag. btns_ holds the tool
 * buttons in display order, and layoutSubviews() places them by their position in it. The bar must
 * be owned by a shared_ptr before a mode with buttons is set, because the tap handlers are made
 * with shared_from_this().
 */
#include "SDK/customViews/compose/CustomInputAccessoryView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using platform::Rect;

namespace {

constexpr double kToolSide = 34;
constexpr double kBarTop = 6.5;
constexpr double kReceiptWidth = 65;

} // namespace

CustomInputAccessoryView::CustomInputAccessoryView(Rect frame) : View(frame)
{
    auto panel = std::make_shared<platform::View>();
    panel->setBackgroundColor(platform::Color::rgb(241, 241, 241, 1));
    // Half of kToolSide, so the panel, 34 points high, gets fully round ends.
    panel->setCornerRadius(17);
    addSubview(panel);
    btnBackgroundView_ = panel;
}

std::shared_ptr<CustomInputAccessoryView> CustomInputAccessoryView::customInputAccessoryViewWithMode(
    std::int64_t mode, const std::shared_ptr<CustomInputAccessoryViewDelegate>& delegate)
{
    auto bar = std::make_shared<CustomInputAccessoryView>(Rect {});
    // The mode is set once make_shared has finished, because shared_from_this() does not work
    // inside the constructor.
    bar->setCustomIAVMode(mode);
    bar->setDelegate(delegate);
    return bar;
}

std::shared_ptr<platform::Button> CustomInputAccessoryView::addButton(const std::shared_ptr<platform::Image>& image,
                                                                      int tag,
                                                                      const std::shared_ptr<platform::View>& parentView)
{
    auto button = std::make_shared<platform::Button>();
    button->setImage(image);
    button->setUserInteractionEnabled(true);
    button->setTag(tag);
    // A strong pointer here would close a ring: the bar owns the button through btns_, and the
    // button keeps this handler.
    std::weak_ptr<CustomInputAccessoryView> weakSelf =
        std::static_pointer_cast<CustomInputAccessoryView>(shared_from_this());
    button->addTarget(platform::ControlEvent::TouchUpInside, [weakSelf](platform::Control& sender) {
        if (auto self = weakSelf.lock())
            self->buttonOnClick(sender);
    });
    if (parentView)
        parentView->addSubview(button);
    btns_.push_back(button);
    return button;
}

void CustomInputAccessoryView::setCustomIAVMode(std::int64_t mode)
{
    customIAVMode_ = mode;
    for (const auto& button : btns_)
        button->removeFromSuperview();
    // This drops the bar's own hold on the old buttons. Members such as voteBtn_ are not reset
    // here; they read as null once nothing else holds the button.
    btns_.clear();
    if (auto receiptView = receiptBackgroundView_.lock())
        receiptView->removeFromSuperview();
    // A restored state is lost here, so setReceipt() has to come after the mode is set.
    receipt_ = false;

    auto panel = btnBackgroundView_.lock();
    // The order of these checks is the order on the panel. A tag belongs to the tool and not to
    // its slot: mode 5, photo and mention, puts tags 0 and 2 in slots 0 and 1.
    if (mode & kComposeToolbarPhoto)
        addImageBtn_ = addButton(bundleImage("im_plus_photo_icon_press"), 0, panel);
    if (mode & kComposeToolbarFile)
        selectFileBtn_ = addButton(bundleImage("icon_annex"), 1, panel);
    if (mode & kComposeToolbarAt)
        atBtn_ = addButton(bundleImage("at_icon"), 2, panel);
    if (mode & kComposeToolbarCrm) {
        auto crm = addButton(bundleImage("outdoor_assoicate_crm_btn"), 3, panel);
        // The console and the gallery reach the customer link by this name.
        crm->setAccessibilityIdentifier("compose.crmCustomer");
        connectCrmBtn_ = crm;
    }
    if (mode & kComposeToolbarVote)
        voteBtn_ = addButton(bundleImage("outdoor_assoicate_vote_btn"), 4, panel);

    // The receipt switch does not go through addButton(), so it stays out of btns_ and takes no
    // slot on the panel.
    if (mode & kComposeToolbarReceipt) {
        auto container = std::make_shared<platform::View>();
        container->setTag(kReceiptContainerTag);
        auto check = std::make_shared<platform::ImageView>(bundleImage("replay_normal"));
        container->addSubview(check);
        receiptCheckImage_ = check;

        auto button = std::make_shared<platform::Button>();
        button->setTitle("回执");
        button->titleLabel()->setFont(platform::Font::systemFont(13));
        button->titleLabel()->setTextAlignment(platform::TextAlignment::Left);
        button->setTitleColor(platform::Color::rgb(73, 83, 93, 1));
        // The title keeps to the left of the check mark.
        button->setContentEdgeInsets({ 0, 0, 0, kReceiptWidth - 30 });
        button->setSelected(false);
        button->setTag(kReceiptTag);
        std::weak_ptr<CustomInputAccessoryView> weakSelf =
            std::static_pointer_cast<CustomInputAccessoryView>(shared_from_this());
        button->addTarget(platform::ControlEvent::TouchUpInside, [weakSelf](platform::Control& sender) {
            if (auto self = weakSelf.lock())
                self->buttonOnClick(sender);
        });
        container->addSubview(button);
        receiptBtn_ = button;
        addSubview(container);
        receiptBackgroundView_ = container;
    }
    // The new controls have no frames until layoutSubviews() runs.
    setNeedsLayout();
}

void CustomInputAccessoryView::showReceiptCheck()
{
    if (auto check = receiptCheckImage_.lock())
        check->setImage(receipt_ ? bundleImage("replay_pressed") : bundleImage("replay_normal"));
}

void CustomInputAccessoryView::setReceipt(bool receipt)
{
    // The state is stored even when the mode has no receipt button to show it.
    receipt_ = receipt;
    if (auto button = receiptBtn_.lock())
        button->setSelected(receipt);
    showReceiptCheck();
}

void CustomInputAccessoryView::buttonOnClick(platform::Control& button)
{
    // Locked once, so the delegate stays alive for the whole call. Without one the tool taps do
    // nothing, but the receipt switch still turns.
    auto target = delegate();
    switch (button.tag()) {
    case 0: if (target) target->addImage(); break;
    case 1: if (target) target->SelectFile(); break;
    case 2: if (target) target->atMember(); break;
    case 3: if (target) target->ConnectCRMCustom(); break;
    case 4: if (target) target->addVote(); break;
    case kReceiptTag:
        // The button's selected state is turned first and receipt_ is copied from it, so the check
        // mark and the delegate both get the new state.
        button.setSelected(!button.isSelected());
        receipt_ = button.isSelected();
        showReceiptCheck();
        if (target)
            target->receiptButtonClick(receipt_);
        break;
    default: break;
    }
}

void CustomInputAccessoryView::layoutSubviews()
{
    View::layoutSubviews();
    auto panel = btnBackgroundView_.lock();
    if (!panel)
        return;
    // The panel is as wide as its buttons: three make it 102 points, with slots starting at 0, 34
    // and 68.
    panel->setFrame({ 10, kBarTop, kToolSide * static_cast<double>(btns_.size()), kToolSide });
    for (std::size_t i = 0; i < btns_.size(); ++i)
        btns_[i]->setFrame({ kToolSide * static_cast<double>(i), 0, kToolSide, kToolSide });
    if (auto container = receiptBackgroundView_.lock()) {
        // The switch keeps to the right edge: on a bar 320 points wide it starts at 255.
        container->setFrame({ bounds().size.width - kReceiptWidth, kBarTop, kReceiptWidth, kToolSide });
        if (auto button = receiptBtn_.lock())
            button->setFrame({ 0, 0, kReceiptWidth, kToolSide });
        // The title's right inset of 35 leaves it the first 30 of the 65 points, so the check mark
        // starts at 30.
        if (auto check = receiptCheckImage_.lock())
            check->setFrame({ 30, 8, 18, 18 });
    }
}
