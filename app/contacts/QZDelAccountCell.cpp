/*
 * Builds the red delete row and registers a builder for it under its interface name. The label
 * starts at a placeholder x and is centred on each layout pass.
 */
#include "contacts/QZDelAccountCell.h"

#include "platform/graphics/Font.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

void QZDelAccountCell::registerInterface()
{
    platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder*) {
        return std::make_shared<QZDelAccountCell>();
    });
}

QZDelAccountCell::QZDelAccountCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kInterfaceName)
{
    auto label = std::make_shared<platform::Label>(platform::Rect(0, 12, 100, 20));
    label->setText("删除该员工");
    label->setFont(platform::Font::systemFont(16));
    label->setTextColor(platform::Color::rgb(230, 60, 60));
    // The content view keeps the label alive; label_ only observes it.
    contentView()->addSubview(label);
    label_ = label;
}

void QZDelAccountCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    if (auto label = label_.lock()) {
        const auto fits = label->sizeThatFits(platform::Size { bounds().width(), bounds().height() });
        const auto frame = label->frame();
        // The label is as wide as its text, so a text 80 wide in a row of 320 starts at x 120.
        label->setFrame(platform::Rect((bounds().width() - fits.width) / 2, frame.y(), fits.width, frame.height()));
    }
}
