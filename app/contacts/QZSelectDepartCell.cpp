/*
 * Builds one row of the department list from an indented name and moves its parts to match the
 * depth. The icon and label sit in a holder view next to the check box, so showing the box shifts
 * the holder while setName works out the indent inside it; the two never disturb each other. The
 * row takes no decision about the selection: a tap on the box goes out through onClickSel, and the
 * tick changes when enableSelect is called.
 */
#include "contacts/QZSelectDepartCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

void QZSelectDepartCell::registerInterface()
{
    platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder*) {
        return std::make_shared<QZSelectDepartCell>();
    });
}

QZSelectDepartCell::QZSelectDepartCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kInterfaceName)
{
    setFrame(platform::Rect(0, 0, 320, 44));
    selectBtn_ = std::make_shared<platform::Button>(platform::Rect(15, 11, 22, 22));
    selectBtn_->setAccessibilityIdentifier("QZSelectDepartCell.check");
    selectBtn_->setHidden(true);
    // The box goes with the cell; the raw capture never outlives it.
    selectBtn_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { onChangeSel(); });
    contentView()->addSubview(selectBtn_);
    detailParentView_ = std::make_shared<platform::View>(platform::Rect(0, 0, 280, 44));
    contentView()->addSubview(detailParentView_);
    // This x of 15 is kept in originalPos_ as the fixed start for every indent. Adding to the
    // icon's current x instead would push a reused row further right each time it is named.
    levelIcon_ = std::make_shared<platform::ImageView>(platform::Rect(15, 14, 16, 16));
    originalPos_ = levelIcon_->frame().x();
    detailParentView_->addSubview(levelIcon_);
    nameLabel_ = std::make_shared<platform::Label>(platform::Rect(36, 12, 220, 20));
    nameLabel_->setFont(platform::Font::systemFont(16));
    detailParentView_->addSubview(nameLabel_);
    enableSelect(false);
}

// Counts bytes, which is enough because U+0001 takes a single byte in UTF-8, so cutting the text
// at the result never splits a character.
std::size_t QZSelectDepartCell::findFirstNospaceCharIndex(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == '\x01')
        ++i;
    return i;
}

// Three pictures cover all depths: level 2 and everything deeper share the last one.
std::shared_ptr<platform::Image> QZSelectDepartCell::findLevelImage(std::size_t level)
{
    if (level == 0)
        return bundleImage("departLevel1@2x");
    if (level == 1)
        return bundleImage("departLevel2@2x");
    return bundleImage("departLevel3@2x");
}

void QZSelectDepartCell::setName(const std::string& indentedName)
{
    const auto n = findFirstNospaceCharIndex(indentedName);
    // Integer division drops an incomplete group of four. With 8 marks the level is 2, the icon
    // moves to 15 + 20 * 2 = 55 and the label to 55 + 16 + 5 = 76.
    level_ = static_cast<int>(n / 4);
    nameLabel_->setText(indentedName.substr(n));
    levelIcon_->setImage(findLevelImage(static_cast<std::size_t>(level_)));
    const auto icon = levelIcon_->frame();
    levelIcon_->setFrame(platform::Rect(originalPos_ + kIndentPerLevel * level_, icon.y(), icon.width(), icon.height()));
    const auto label = nameLabel_->frame();
    nameLabel_->setFrame(platform::Rect(levelIcon_->frame().maxX() + 5, label.y(), label.width(), label.height()));
}

void QZSelectDepartCell::enableSelect(bool selected)
{
    ticked_ = selected;
    // ticked_ is already set here, so a missing picture leaves the old image on the button but
    // isTicked still gives the new state.
    if (auto picture = selected ? bundleImage("checkBox.png") : bundleImage("uncheckBox.png"))
        selectBtn_->setImage(picture);
}

bool QZSelectDepartCell::isSelectBoxShown() const
{
    return !selectBtn_->isHidden();
}

void QZSelectDepartCell::showSelectBox(bool shown)
{
    // Acts only on a change of visibility, so repeated calls from a reused row do nothing. The
    // holder goes to 15 + 22 - 10 = 27, which puts a top-level icon at 27 + 15 = 42, five points
    // past the box; hiding puts the holder back to 0.
    if (shown && selectBtn_->isHidden()) {
        const auto box = selectBtn_->frame();
        selectBtn_->setFrame(platform::Rect(15, box.y(), box.width(), box.height()));
        const auto holder = detailParentView_->frame();
        detailParentView_->setFrame(platform::Rect(selectBtn_->frame().maxX() - 10, holder.y(), holder.width(), holder.height()));
        selectBtn_->setHidden(false);
    } else if (!shown && !selectBtn_->isHidden()) {
        const auto holder = detailParentView_->frame();
        detailParentView_->setFrame(platform::Rect(0, holder.y(), holder.width(), holder.height()));
        selectBtn_->setHidden(true);
    }
}

void QZSelectDepartCell::onChangeSel()
{
    if (onClickSel)
        onClickSel();
}
