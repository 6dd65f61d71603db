/*
 * Lays out one detail row and turns taps on its buttons into a text message or a call. setData
 * does the whole layout from the cell's current width: the value is sized first, the cell's height
 * follows from it, and the buttons are centred on that height. fitWidth changes the width and runs
 * setData again. The item is held weakly because the item owns its cell, so the button handlers
 * lock it first and do nothing once it is gone.
 */
#include "contacts/ContactDetailsCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "contacts/ContactInfoItem.h"
#include "contacts/ContactMessaging.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/AddressLines.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {
constexpr double kDetailsCellWidth = 320;
// Counted in UTF-16 units. A number of 15 units is shown whole; one of 16 or more keeps its first
// 15 and gains "…".
constexpr std::size_t kLongMobileLength = 16;
// The buttons stand at the row's right end, the call button last, the
// text-message button before it; the value takes the rest of the row.
constexpr double kValueX = 90;
constexpr double kButtonSize = 36;
constexpr double kButtonRightMargin = 10;
constexpr double kButtonGap = 12;
constexpr double kValueButtonGap = 8;
constexpr double kValueRightMargin = 15;
}

void ContactDetailsCell::registerInterface()
{
    platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder*) {
        return std::make_shared<ContactDetailsCell>();
    });
}

ContactDetailsCell::ContactDetailsCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kInterfaceName)
{
    setFrame(platform::Rect(0, 0, kDetailsCellWidth, 44));
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    name_ = std::make_shared<platform::Label>(platform::Rect(15, 12, 70, 20));
    name_->setFont(platform::Font::systemFont(14));
    name_->setTextColor(platform::Color::rgb(140, 140, 140));
    contentView()->addSubview(name_);
    value_ = std::make_shared<platform::Label>(platform::Rect(90, 12, 140, 20));
    value_->setFont(platform::Font::systemFont(15));
    // Zero lifts the line limit, so sizeThatFits in setData can answer the height of several
    // lines.
    value_->setNumberOfLines(0);
    contentView()->addSubview(value_);
    // These button frames, like the value's width and height, only hold until the first setData.
    btn1_ = std::make_shared<platform::Button>(platform::Rect(236, 4, 36, 36));
    btn1_->setAccessibilityIdentifier("ContactDetailsCell.sms");
    btn2_ = std::make_shared<platform::Button>(platform::Rect(276, 4, 36, 36));
    btn2_->setAccessibilityIdentifier("ContactDetailsCell.call");
    // Icon-only: screen readers and the console find them by these names.
    btn1_->setAccessibilityLabel("发短信");
    btn2_->setAccessibilityLabel("打电话");
    // Both stay hidden until setData knows the item's type.
    for (auto* button : { &btn1_, &btn2_ }) {
        (*button)->setHidden(true);
        contentView()->addSubview(*button);
    }
    // The buttons go with the cell; the raw captures never outlive it.
    btn1_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { onBtn1(); });
    btn2_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { onBtn2(); });
}

void ContactDetailsCell::setData(const std::shared_ptr<ContactInfoItem>& item)
{
    // Stored before the null check: a null item detaches the cell, so taps do nothing, while the
    // labels keep what they last showed.
    data_ = item;
    if (!item)
        return;
    name_->setText(item->name);
    std::string shown = item->value;
    // Very long mobile numbers would crowd the buttons; calls and texts
    // still use the whole number.
    if (item->type == ContactInfoItem::Mobile && platform::utf16Length(shown) >= kLongMobileLength)
        shown = platform::utf16Substr(shown, 0, kLongMobileLength - 1) + "…";

    const double width = bounds().width();
    // Noted before anything is placed, so that fitWidth can skip a layout already made for this
    // width.
    laidOutWidth_ = width;
    const bool call = item->type == ContactInfoItem::Landline || item->type == ContactInfoItem::Mobile;
    const bool text = item->type == ContactInfoItem::Mobile;
    // At width 320 the call button starts at 320 - 10 - 36 = 274 and the text button at 274 - 12 -
    // 36 = 226. The value then ends at 218 for a mobile number, 266 for a landline and 305 for
    // other types.
    const double callX = width - kButtonRightMargin - kButtonSize;
    const double textX = callX - kButtonGap - kButtonSize;
    const double valueRight = text ? textX - kValueButtonGap
        : call                      ? callX - kValueButtonGap
                                    : width - kValueRightMargin;

    const auto frame = value_->frame();
    // The floor matters in narrow rows: at width 200 a mobile value would get 98 - 90 = 8, so 40
    // is used.
    const double valueWidth = std::max(40.0, valueRight - kValueX);
    // An address wraps only where it still reads as one, else it is shortened.
    if (item->type == ContactInfoItem::Email)
        shown = platform::addressLines(shown, value_->font(), valueWidth);
    value_->setText(shown);
    // The huge height leaves the width as the only real limit.
    const auto fits = value_->sizeThatFits(platform::Size { valueWidth, 1e6 });
    setFrameShiftingSiblings(*value_, platform::Rect(kValueX, frame.y(), valueWidth, std::max(20.0, fits.height)));
    const auto cellFrame = this->frame();
    // The cell ends 10 below the value: with the value at y 12 and the minimum height of 20, the
    // row is 42 high and the buttons sit at y 3.
    setFrame(platform::Rect(cellFrame.x(), cellFrame.y(), cellFrame.width(), value_->frame().maxY() + 10));

    // Placed after the value, whose resizing shifts its siblings, and
    // centred on the row as tall as the value made it.
    const double buttonY = (this->frame().height() - kButtonSize) / 2;
    btn1_->setHidden(!text);
    btn2_->setHidden(!call);
    btn1_->setFrame(platform::Rect(textX, buttonY, kButtonSize, kButtonSize));
    btn2_->setFrame(platform::Rect(callX, buttonY, kButtonSize, kButtonSize));
    if (call)
        btn2_->setImage(bundleImage("contacts_icon_call"));
    if (text)
        btn1_->setImage(bundleImage("contacts_icon_sms"));
}

void ContactDetailsCell::fitWidth(double width)
{
    const auto frame = this->frame();
    // Written as a negation so that NaN is refused too, along with the default 0 of prepareCell.
    if (!(width > 0) || laidOutWidth_ == width)
        return;
    // The width has to change before setData, which reads it from bounds().
    setFrame(platform::Rect(frame.x(), frame.y(), width, frame.height()));
    if (auto item = data_.lock())
        setData(item);
}

void ContactDetailsCell::onBtn1()
{
    auto item = data_.lock();
    if (!item || item->type != ContactInfoItem::Mobile)
        return;
    std::vector<std::string> recipients;
    // An empty value still opens the composer, with no recipient filled in.
    if (!item->value.empty())
        recipients.push_back(item->value);
    ContactMessaging::composeText(recipients, "");
}

void ContactDetailsCell::onBtn2()
{
    auto item = data_.lock();
    if (!item)
        return;
    // The action keeps its own copy of the number, so confirming works even if the cell or item
    // has gone by then. It is the whole value, not the shortened text on the row.
    const auto number = item->value;
    auto alert = platform::AlertController::create(kCallTitle, "确定要给" + number + "拨打电话吗？",
        platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default,
        [number](platform::AlertAction&) { ContactMessaging::dial(number); }));
    // With no screen to present on, the alert is dropped and nothing is dialled.
    if (auto top = topMostViewController())
        top->presentViewController(alert, true);
}
