/*
 * Builds and styles a table cell whose single button shows an organisation's name and passes taps
 * on. The builder put in the registry creates the cell and its button, links the two and then
 * calls awakeFromNib, which does nothing while no button is linked. After that setCompany fills in
 * the title, and a tap goes through clickName to the onClick the cell's user has set.
 */
#include "account/SelectCompanyCell.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/views/ImageUtilities.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

#include <nlohmann/json.hpp>

namespace {

// The button's shadow and pressed tint: black at 26/255.
constexpr double kSelectCompanyShade = 26.0 / 255.0;
// A starting width only: layoutSubviews refits the button to the real content width. Here the
// button gets 320 - 2 * 15 = 290.
constexpr double kSelectCompanyRowWidth = 320;

std::shared_ptr<platform::Responder> buildSelectCompanyCell()
{
    auto cell = std::make_shared<SelectCompanyCell>();
    cell->setFrame({ 0, 0, kSelectCompanyRowWidth, 50 });
    auto button = std::make_shared<platform::Button>(platform::Rect { SelectCompanyCell::kButtonInset, 3,
        kSelectCompanyRowWidth - 2 * SelectCompanyCell::kButtonInset, SelectCompanyCell::kButtonHeight });
    button->titleLabel()->setFont(platform::Font::systemFont(16));
    button->setTitleColor(platform::Color::rgb(51, 51, 51));
    button->setTitleColor(platform::Color::rgb(51, 51, 51), platform::ControlState::Highlighted);
    // The cell's content view holds the button, so a strong capture would form a cycle and keep
    // the cell alive.
    std::weak_ptr<SelectCompanyCell> weak = cell;
    button->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->clickName();
    });
    // The cell keeps only a weak reference to its button, so the content view must own it before
    // this function's pointer ends.
    cell->contentView()->addSubview(button);
    cell->setNameButton(button);
    cell->awakeFromNib();
    return cell;
}

} // namespace

SelectCompanyCell::SelectCompanyCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kIdentifier)
{
}

void SelectCompanyCell::registerInterface()
{
    if (!platform::InterfaceRegistry::hasBuilder(kIdentifier))
        platform::InterfaceRegistry::registerBuilder(kIdentifier, [](platform::Responder*) { return buildSelectCompanyCell(); });
}

void SelectCompanyCell::awakeFromNib()
{
    auto button = nameButton();
    if (!button)
        return;
    // Both background images are drawn once at the button's current size, from a zero origin.
    const platform::Rect own { 0, 0, button->frame().size.width, button->frame().size.height };
    const platform::Color shade = platform::Color::black().withAlpha(kSelectCompanyShade);
    button->setBackgroundImage(imageWithShadow(imageWithColor(platform::Color::whiteColor(), own), shade, { 0, -3 }, 0));
    button->setBackgroundImage(imageWithShadow(imageWithColor(shade, own), shade, { 0, -3 }, 0),
        platform::ControlState::Highlighted);
    button->setBorderWidth(1);
    button->setBorderColor(platform::Color::hex(0xE6E6E6));
    button->setCornerRadius(4);
    button->setClipsToBounds(true);
}

void SelectCompanyCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    if (auto button = nameButton()) {
        const platform::Rect b = contentView()->bounds();
        // In a content view of 375 by 50 the button becomes 345 wide and starts at y = (50 - 44) /
        // 2 = 3.
        button->setFrame({ kButtonInset, (b.size.height - kButtonHeight) / 2, b.size.width - 2 * kButtonInset, kButtonHeight });
    }
}

void SelectCompanyCell::setCompany(const Json& profile)
{
    const std::string name = jsonStringAtPath(profile, "organization/fullname");
    if (auto button = nameButton()) {
        button->setTitle(name);
        button->setTitle(name, platform::ControlState::Highlighted);
    }
}

void SelectCompanyCell::clickName()
{
    // Calling an empty std::function throws, so a tap before onClick is set is ignored.
    if (onClick)
        onClick();
}
