/*
 * Gives the text-based form rows their behaviour: growing text areas, a fixed privacy text, links,
 * explanations, numbers and amounts. Each builds on the base row, calling the base method first
 * and then adjusting the views it made. In the text area, typing and a delayed remeasure after
 * setDict() both resize the view and report through notifyChange(), so that the screen can ask
 * contentHeight() again. Number and amount rows compute the text an edit would produce and refuse
 * the edit before it reaches the field. The amount row keeps the typed digits in an invisible
 * field and shows capital numerals in another beneath it.
 */
#include "approvals/ReviewTextCells.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/OATextFiled.h"
#include "approvals/ReviewFieldRules.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

const platform::Color kLinkColor = platform::Color::rgb(25, 147, 221);
const platform::Color kGreyTextColor = platform::Color::rgb(153, 153, 153);
const platform::Color kExplanationColor = platform::Color::rgb(51, 51, 51);

} // namespace

// Positions count UTF-16 units, not bytes. Replacing range {1, 2} of "1234" with "9" gives "1" +
// "9" + "4" = "194". A start beyond the end is pulled back to it, so the replacement is then
// appended.
std::string reviewTextAfterChange(const std::string& text, platform::TextRange range, const std::string& replacement)
{
    const std::size_t length = platform::utf16Length(text);
    const std::size_t start = std::min(range.location, length);
    const std::size_t end = std::min(length, start + range.length);
    return platform::utf16Substr(text, 0, start) + replacement + platform::utf16Substr(text, end);
}

// --- Text area ---

void ReviewTableViewCell_textarea::setUp()
{
    ReviewTableViewCell::setUp();
    firstResponderButton_ = std::make_shared<platform::Button>();
    firstResponderButton_->setBackgroundColor(platform::Color::clear());
    // Below the text view, so taps on the text reach the text view and taps elsewhere in the row
    // reach didTapCell(). When the text view takes no touches they fall through to the button, and
    // didTapCell() ignores them in a read-only row.
    contentView()->insertSubviewBelow(firstResponderButton_, textView().get());
    std::weak_ptr<ReviewTableViewCell_textarea> weak
        = std::static_pointer_cast<ReviewTableViewCell_textarea>(sharedFromThis());
    firstResponderButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto cell = weak.lock())
            cell->didTapCell();
    });
}

void ReviewTableViewCell_textarea::setDict(const Json& field)
{
    ReviewTableViewCell::setDict(field);
    // Asks the next layout pass for one delayed remeasure, since the new text may need another
    // height than the old one.
    needAdjustHeight_ = true;
    setNeedsLayout();
}

void ReviewTableViewCell_textarea::renderUI()
{
    ReviewTableViewCell::renderUI();
    // validateCell() and getCellInput() choose the input by these hidden flags, so both will read
    // the text view.
    textField()->setHidden(true);
    textView()->setHidden(false);
    // Laid out when the table shows the row: a long form measures only the
    // text areas it shows.
    setNeedsLayout();
}

// Before the first layout the frame has no width, so the one layoutSubviews() will give is worked
// out instead: 320 - 14 - 10 + 5 = 301 points for a cell without a size.
double ReviewTableViewCell_textarea::neededTextHeight() const
{
    auto view = textView();
    double width = view->frame().size.width > 0 ? view->frame().size.width : cellWidth() - 14 - leftGap() + 5;
    return view->sizeThatFits({ width, 0 }).height;
}

// The tallest of text, hint and the standard row wins. A text of 100 points gives 144, room for
// the 37 above it and 7 below; a one-line hint of 20 gives 70, so the row stays at 80. A hidden
// hint counts for nothing.
double ReviewTableViewCell_textarea::contentHeight()
{
    double text = textView()->text().empty() ? 0 : neededTextHeight();
    auto placeholder = defaultValueLabel();
    double hint = placeholder->isHidden() || placeholder->text().empty() ? 0 : getDefautLabelHeight();
    return std::max({ text + 44, hint + 50, kCellHeight });
}

void ReviewTableViewCell_textarea::layoutSubviews()
{
    ReviewTableViewCell::layoutSubviews();
    auto view = textView();
    // Measured after the base layout, which has just set the width the text wraps at.
    const double needed = neededTextHeight();
    if (needed > 45)
        view->setFrame({ view->frame().origin, { view->frame().size.width, needed } });
    if (firstResponderButton_)
        firstResponderButton_->setFrame(contentView()->bounds());
    if (needAdjustHeight_) {
        // Cleared before the work is queued, so further layout passes in the meantime do not queue
        // it again.
        needAdjustHeight_ = false;
        std::weak_ptr<ReviewTableViewCell_textarea> weak
            = std::static_pointer_cast<ReviewTableViewCell_textarea>(sharedFromThis());
        platform::DispatchQueue::main().asyncAfter(0.1, [weak] {
            if (auto cell = weak.lock())
                cell->remeasure();
        });
    }
}

// Corrects the height once the row has been laid out. Differences up to 0.001 count as rounding,
// which avoids pointless reports to the screen.
void ReviewTableViewCell_textarea::remeasure()
{
    auto view = textView();
    if (view->text().empty())
        return;
    const double needed = neededTextHeight();
    if (std::fabs(needed - view->frame().size.height) <= 0.001)
        return;
    view->setFrame({ view->frame().origin, { view->frame().size.width, std::max(45.0, needed) } });
    updatePlaceHolderStatus();
    // The absent value says that only the height changed, so the listener does not take it for an
    // edit.
    notifyChange(jsonAbsent());
}

void ReviewTableViewCell_textarea::didTapCell()
{
    if (textView()->isEditing() || !canEdit())
        return;
    // Once editing begins, textViewDidBeginEditing() announces the focus as well, so the block
    // must bear running twice for one tap.
    notifyFocus();
    textView()->becomeFirstResponder();
}

void ReviewTableViewCell_textarea::textViewDidChange(platform::TextView& view)
{
    const double needed = neededTextHeight();
    view.setFrame({ view.frame().origin, { view.frame().size.width, std::max(45.0, needed) } });
    // Has to come before notifyChange(): a listener that asks contentHeight() would otherwise
    // still count a hint that the first typed character has just covered.
    updatePlaceHolderStatus();
    notifyChange(view.text());
}

// --- Privacy row ---

void ReviewTableViewCell_reasonHidden::setUp()
{
    ReviewTableViewCell_textarea::setUp();
    auto lock = std::make_shared<platform::ImageView>();
    lock->setImage(reviewBundleImage("sp_approval_lock@2x.png"));
    lock->setFrame({ 4, 10, 16, 16 });
    // Placed inside the text view, so the lock moves with the text.
    textView()->addSubview(lock);
}

// The argument is ignored: this row stays read-only in an editable form too.
void ReviewTableViewCell_reasonHidden::setCanEdit(bool)
{
    ReviewTableViewCell_textarea::setCanEdit(false);
}

void ReviewTableViewCell_reasonHidden::setDict(const Json& field)
{
    ReviewTableViewCell_textarea::setDict(field);
    // Must follow the base call, whose renderUI() writes the field's own value into the view. The
    // hint is then updated again below, as the text has changed since.
    textView()->setText(kPrivacyText);
    textView()->setTextColor(kGreyTextColor);
    updatePlaceHolderStatus();
}

// Sends the fixed text on display, not the value the field came with, and does so whatever the
// cell type is.
Json ReviewTableViewCell_reasonHidden::getCellInput()
{
    return textView()->text();
}

// --- Web link ---

void ReviewTableViewCell_url::setUp()
{
    ReviewTableViewCell_textarea::setUp();
    textView()->setKeyboardType(platform::KeyboardType::URL);
}

void ReviewTableViewCell_url::setDict(const Json& field)
{
    ReviewTableViewCell_textarea::setDict(field);
    // Decides between link and input from canEdit(), so setCanEdit() has to be called before
    // setDict().
    if (canEdit())
        return;
    textView()->setTextColor(kLinkColor);
    // Made once and kept, so setting another field does not stack a second button on the first.
    if (!clickArea_) {
        clickArea_ = std::make_shared<platform::Button>();
        clickArea_->setBackgroundColor(platform::Color::clear());
        std::weak_ptr<ReviewTableViewCell_url> weak = std::static_pointer_cast<ReviewTableViewCell_url>(sharedFromThis());
        clickArea_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto cell = weak.lock())
                cell->openURL();
        });
        contentView()->addSubview(clickArea_);
    }
}

void ReviewTableViewCell_url::layoutSubviews()
{
    // The base call settles the text view's height, which the click area then copies. It goes in
    // front so that a tap opens the link instead of landing in the text view.
    ReviewTableViewCell_textarea::layoutSubviews();
    if (clickArea_) {
        clickArea_->setFrame(textView()->frame());
        contentView()->bringSubviewToFront(clickArea_.get());
    }
}

// Returns the address passed to the opener, or nothing when the text yields none and nothing was
// opened.
std::optional<std::string> ReviewTableViewCell_url::openURL()
{
    auto address = reviewUrlToOpen(textView()->text());
    if (address)
        platform::UrlOpener::shared().openURL(*address);
    return address;
}

// --- Explanation ---

void ReviewTableViewCell_textView::setUp()
{
    ReviewTableViewCell::setUp();
    // Walks over a copy, because removing a view changes the list. The cell's members still hold
    // the removed views, so the base class can go on writing to them and title() still works.
    for (const auto& view : std::vector(contentView()->subviews()))
        view->removeFromSuperview();
    label_ = std::make_shared<platform::Label>();
    label_->setTextColor(kExplanationColor);
    label_->setFont(platform::Font::systemFont(16));
    label_->setNumberOfLines(0);
    contentView()->addSubview(label_);
    setClipsToBounds(false);
    contentView()->setClipsToBounds(false);
    setBackgroundColor(platform::Color::clear());
    contentView()->setBackgroundColor(platform::Color::clear());
    setUserInteractionEnabled(false);
}

void ReviewTableViewCell_textView::setCanEdit(bool)
{
    ReviewTableViewCell::setCanEdit(false);
}

void ReviewTableViewCell_textView::setDict(const Json& field)
{
    ReviewTableViewCell::setDict(field);
    std::string text = jsonStringAtPath(dict(), "properties/value");
    // Without a text of its own the row shows its title, read from the label that is no longer on
    // screen.
    label_->setText(text.empty() ? title() : text);
    setNeedsLayout();
}

// Sends the top-level "value", which is separate from the "properties/value" on display.
Json ReviewTableViewCell_textView::getCellInput()
{
    return jsonStringAtPath(dict(), "value");
}

// Measures at the label's laid-out width, 320 - 2 × 10 = 300 points in a cell without a size, and
// adds 40 points of space. A change to the label's frame in layoutSubviews() has to be matched
// here.
double ReviewTableViewCell_textView::contentHeight()
{
    const double width = std::max(1.0, cellWidth() - 2 * leftGap());
    return platform::measureText(label_->text(), label_->font(), width).height + 40;
}

void ReviewTableViewCell_textView::layoutSubviews()
{
    ReviewTableViewCell::layoutSubviews();
    label_->setFrame({ leftGap(), 0, bounds().size.width - 2 * leftGap(), bounds().size.height });
}

// --- Number ---

void ReviewTableViewCell_number::setUp()
{
    ReviewTableViewCell::setUp();
    // This keyboard offers letters too, so textFieldShouldChangeCharacters() is what keeps the
    // text a number.
    textField()->setKeyboardType(platform::KeyboardType::ASCIICapable);
    textField()->setDisablePaste(true);
}

void ReviewTableViewCell_number::renderUI()
{
    ReviewTableViewCell::renderUI();
    std::string unit = jsonStringAtPath(dict(), "properties/unit");
    // The base call has just set the plain title, so the unit is not appended twice: "Weight" with
    // unit "kg" reads "Weight(kg)" after any number of renders.
    if (!unit.empty())
        titleLabel()->setText(titleLabel()->text() + "(" + unit + ")");
}

// Judges the whole text the edit would leave, not the typed character, so insertions and deletions
// in the middle are covered too. Returning false leaves the field as it was; input that is no
// number is refused without a message.
bool ReviewTableViewCell_number::textFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range,
    const std::string& replacement)
{
    const std::string resulting = reviewTextAfterChange(field.text(), range, replacement);
    switch (isValidDecimalNumber(resulting, reviewIntegerValue(jsonObjectAtPath(dict(), "DecimalsLimited")))) {
    case DecimalCheck::Valid:
        // An expense item's amount is money: held to the amount field's
        // limit, however it is typed.
        if (typeID() == kReviewReimMoneyId && isAmountBeyondMaximum(resulting)) {
            AlertBox::showMessage(reviewAmountTooLargeMessage(), 2);
            return false;
        }
        return true;
    case DecimalCheck::TooManyDecimals:
        AlertBox::showMessage(kReviewDecimalFormatMessage, 2);
        return false;
    case DecimalCheck::Invalid:
        return false;
    }
    // Reached only by a value outside the named cases, which is refused.
    return false;
}

// --- Amount ---

void ReviewTableViewCell_amount::setUp()
{
    ReviewTableViewCell::setUp();
    auto field = textField();
    field->setKeyboardType(platform::KeyboardType::DecimalPad);
    displayTextField_ = std::make_shared<platform::TextField>();
    displayTextField_->setEnabled(false);
    displayTextField_->setUserInteractionEnabled(false);
    // Copied before the typing field's own colour is made clear further down; in the other order
    // the numerals would be invisible too.
    displayTextField_->setTextColor(field->textColor());
    displayTextField_->setTextAlignment(field->textAlignment());
    displayTextField_->setFont(field->font());
    displayTextField_->setBorderStyle(platform::TextBorderStyle::None);
    displayTextField_->setBackgroundColor(platform::Color::clear());
    // Lies under the typing field, which therefore still receives the taps.
    contentView()->insertSubviewBelow(displayTextField_, field.get());
    // The digits typed are not shown: the capital numerals are.
    field->setTextColor(platform::Color::clear());
    field->setDisablePaste(true);
    // A caret would follow the invisible digits and not match the numerals on screen.
    field->setHideCaret(true);
}

void ReviewTableViewCell_amount::renderUI()
{
    ReviewTableViewCell::renderUI();
    textField()->setText(reviewValueText(dict()));
    updateNumberWithString(textField()->text());
}

void ReviewTableViewCell_amount::layoutSubviews()
{
    ReviewTableViewCell::layoutSubviews();
    // Taken over after the base layout has placed the typing field, so the two stay exactly on top
    // of each other.
    displayTextField_->setFrame(textField()->frame());
}

// Changes the display only: the typing field keeps the digits, and those are what getCellInput()
// sends. An empty text stays empty instead of being converted, which leaves the space to the hint.
void ReviewTableViewCell_amount::updateNumberWithString(const std::string& text)
{
    displayTextField_->setText(text.empty() ? std::string() : chineseCapitalAmount(text));
    updatePlaceHolderStatus();
}

// Checks the text as it would become: typing "25" over the first digit of "100" is judged as
// "2500". Only an amount that is too large gets a message; other refusals are silent.
bool ReviewTableViewCell_amount::textFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range,
    const std::string& replacement)
{
    const std::string resulting = reviewTextAfterChange(field.text(), range, replacement);
    switch (checkAmountChange(resulting, replacement)) {
    case AmountCheck::Allowed:
        return true;
    case AmountCheck::TooLarge:
        AlertBox::showMessage(reviewAmountTooLargeMessage(), 2);
        return false;
    case AmountCheck::Refused:
        return false;
    }
    return false;
}

// Does not call the base version, because updateNumberWithString() already refreshes the hint and
// a second notifyChange() would report the edit twice. Listeners receive the digits, not the
// numerals.
void ReviewTableViewCell_amount::textFieldDidChanged()
{
    const std::string text = textField()->text();
    updateNumberWithString(text);
    notifyChange(text);
}
