/*
 * Edits a form row's value as text of several lines, in a row that grows with it. Each change is
 * stored in the row before the table measures again, because heightForField() works from the row's
 * value and not from the view on screen. The base cell's detail label serves as the placeholder
 * and is shown only while the text is empty. layoutSubviews() and heightForField() repeat the same
 * margins and have to be changed together.
 */
#include "crm/foundation/forms/GNFormTextViewCell.h"

#include <cmath>

#include "crm/foundation/forms/GNFormTextLimit.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

GNFormTextViewCell::~GNFormTextViewCell()
{
    if (textView_)
        textView_->setDelegate({});
}

void GNFormTextViewCell::setUp()
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    textView_ = std::make_shared<platform::TextView>(platform::Rect(0, 0, 320, 21));
    textView_->setFont(platform::Font::systemFont(17));
    textView_->setBackgroundColor(platform::Color::clear());
    // The view does not scroll by itself; the row is made tall enough and the table scrolls
    // instead.
    textView_->setScrollEnabled(false);
    textView_->setTextContainerInset({ 0, 0, 0, 0 });
    contentView()->addSubview(textView_);
    detailTextLabel()->setTextAlignment(platform::TextAlignment::Left);
    detailTextLabel()->setNumberOfLines(0);
    // Needs shared ownership of the cell, so setUp() cannot be called from a constructor.
    textView_->setDelegate(std::static_pointer_cast<GNFormTextViewCell>(shared_from_this()));
}

void GNFormTextViewCell::update()
{
    const auto& f = *field();
    textLabel()->setText(f.title());
    textView_->setText(f.fieldDescription());
    detailTextLabel()->setText(f.placeholder().isText() ? f.placeholder().asText() : fieldDescription(f.placeholder()));
    // Reads the text view, so it has to come after the text is set above.
    detailTextLabel()->setHidden(!textView_->text().empty());
    textView_->setReturnKeyType(platform::ReturnKeyType::Default);
    textView_->setTextAlignment(platform::TextAlignment::Left);
    const auto& type = f.type();
    using platform::KeyboardType;
    // Starting from Default means a type not listed below does not keep the keyboard of an earlier
    // row.
    KeyboardType keyboard = KeyboardType::Default;
    if (type == gnform::kTypeUnsigned)
        keyboard = KeyboardType::NumberPad;
    else if (type == gnform::kTypeNumber || type == gnform::kTypeInteger || type == gnform::kTypeFloat)
        keyboard = KeyboardType::ASCIICapable;
    else if (type == gnform::kTypeEmail)
        keyboard = KeyboardType::EmailAddress;
    else if (type == gnform::kTypePhone)
        keyboard = KeyboardType::PhonePad;
    else if (type == gnform::kTypeURL)
        keyboard = KeyboardType::URL;
    textView_->setKeyboardType(keyboard);
}

void GNFormTextViewCell::updateFieldValue()
{
    auto f = field();
    if (!f)
        return;
    std::string text = textView_->text();
    // Pinyin still being composed is not yet the text: the cut waits for it.
    if (!textView_->hasMarkedText() && gnApplyMaxLength(text, *f, kGNLongTextTooLongFormat))
        textView_->setText(text);
    // The text is stored as typed apart from the cut; number types are not cleaned here.
    f->setValue(GNValue::text(text));
}

void GNFormTextViewCell::textViewDidBeginEditing(platform::TextView& view)
{
    view.setSelectedRange({ 0, platform::utf16Length(view.text()) });
}

void GNFormTextViewCell::textViewDidChange(platform::TextView& view)
{
    // The table update or the action may release the cell, so it is held until the method returns.
    auto keep = shared_from_this();
    updateFieldValue();
    detailTextLabel()->setHidden(!view.text().empty());
    if (auto table = formTableView()) {
        // Only this row is measured again: an empty batch of updates.
        table->beginUpdates();
        table->endUpdates();
        // Takes the bottom 17 points of the text, in the table's coordinates, and scrolls them
        // into view: a text 60 high gives a strip starting at 43. It follows the updates so that
        // it works with the new row height.
        const auto caret = view.convertRect(platform::Rect(0, view.bounds().height() - 17, 1, 17), table.get());
        table->scrollRectToVisible(caret, true);
    }
    setNeedsLayout();
    runAction();
}

void GNFormTextViewCell::textViewDidEndEditing(platform::TextView&)
{
    auto keep = shared_from_this();
    // Stores the text once more, which applies a cut that was put off during composing.
    updateFieldValue();
    runAction();
}

bool GNFormTextViewCell::becomeFirstResponder() { return textView_->becomeFirstResponder(); }

bool GNFormTextViewCell::resignFirstResponder() { return textView_->resignFirstResponder(); }

void GNFormTextViewCell::touchesEnded(const std::vector<platform::Touch>& touches)
{
    GNFormBaseCell::touchesEnded(touches);
    if (!textView_->isFirstResponder())
        textView_->becomeFirstResponder();
}

void GNFormTextViewCell::layoutSubviews()
{
    GNFormBaseCell::layoutSubviews();
    fitTitleWidth();
    auto title = textLabel();
    auto tf = title->frame();
    // A title without a position of its own is moved to 15, because the text and placeholder below
    // take their left edge from it.
    title->setFrame(platform::Rect(tf.x() > 0 ? tf.x() : 15, 12, tf.width(), 21));
    const auto content = contentView()->bounds();
    // Text starts at 33 under a title (12 + 21), or at 12 when there is none.
    const double y = title->text().empty() ? title->frame().y() : title->frame().maxY();
    const double width = content.width() - 20;
    const double height = std::ceil(textView_->sizeThatFits({ width, 0 }).height);
    textView_->setFrame(platform::Rect(title->frame().x(), y, width, height));
    // The placeholder starts where typed text starts.
    const double inset = textView_->textContainerInset().left;
    detailTextLabel()->setFrame(platform::Rect(title->frame().x() + inset, y, width - inset, 21));
}

double GNFormTextViewCell::heightForField(const GNFormField& field, double width)
{
    // One view is built on first use and shared by all later calls, so calls must not overlap. Its
    // font and insets have to equal those in setUp(), or rows get the wrong height.
    static auto measure = [] {
        auto view = std::make_shared<platform::TextView>(platform::Rect(0, 0, 320, 21));
        view->setFont(platform::Font::systemFont(17));
        view->setTextContainerInset({ 0, 0, 0, 0 });
        return view;
    }();
    std::string text = field.fieldDescription();
    if (text.empty())
        text = " ";
    measure->setText(text);
    const double h = measure->sizeThatFits({ width - 10 - 10, 0 }).height;
    const double t = field.title().empty() ? 0 : 21;
    // With a title and a text height of 40.3 this gives 21 + 41 + 12 = 74, which is where the text
    // laid out from 33 ends. Going through float drops tiny excesses, so 40.00000000001 stays 40
    // and does not become 41.
    return t + std::ceil(static_cast<float>(h)) + 12;
}
