/*
 * Edits a form row's value in a one-line text field and keeps the two in step. setUp() has to run
 * first, because update(), layout and the focus methods use the text field without a check.
 * update() copies the row into the field; edits and the end of editing go back through
 * updateFieldValue(), which cuts and cleans the text before storing it in the row. The end of
 * editing also runs the row's action. A flag remembers a return key given by cell settings, so
 * that neither update() nor the start of editing replaces it.
 */
#include "crm/foundation/forms/GNFormTextFieldCell.h"

#include <cerrno>
#include <cstdlib>

#include "crm/foundation/forms/GNFormTextLimit.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

using platform::KeyboardType;
using platform::ReturnKeyType;

namespace {

// The product's keyboard and return-key numbers, as cell settings give them.
KeyboardType formKeyboardOfNumber(std::int64_t n)
{
    static const KeyboardType kinds[] { KeyboardType::Default, KeyboardType::ASCIICapable, KeyboardType::ASCIICapable,
        KeyboardType::URL, KeyboardType::NumberPad, KeyboardType::PhonePad, KeyboardType::PhonePad,
        KeyboardType::EmailAddress, KeyboardType::DecimalPad };
    // The bound has to match the number of entries: 8 gives DecimalPad, while 9 or a negative
    // number falls back to Default instead of reading outside the table.
    return n >= 0 && n < 9 ? kinds[n] : KeyboardType::Default;
}

// Works like the keyboard table, with eleven entries: 4 gives Next, 9 gives Done, and 11 gives
// Default.
ReturnKeyType formReturnKeyOfNumber(std::int64_t n)
{
    static const ReturnKeyType kinds[] { ReturnKeyType::Default, ReturnKeyType::Go, ReturnKeyType::Go, ReturnKeyType::Go,
        ReturnKeyType::Next, ReturnKeyType::Go, ReturnKeyType::Search, ReturnKeyType::Send, ReturnKeyType::Search,
        ReturnKeyType::Done, ReturnKeyType::Go };
    return n >= 0 && n < 11 ? kinds[n] : ReturnKeyType::Default;
}

} // namespace

GNFormTextFieldCell::~GNFormTextFieldCell()
{
    // The text field is null if setUp() never ran. Otherwise it may outlive the cell, since
    // textField() hands out shared ownership.
    if (textField_)
        textField_->setDelegate({});
}

void GNFormTextFieldCell::setUp()
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    textField_ = std::make_shared<platform::TextField>(platform::Rect(0, 0, 200, 21));
    textField_->setFont(platform::Font::systemFont(17));
    textField_->setBackgroundColor(platform::Color::clear());
    contentView()->addSubview(textField_);
    // Needs the cell to be owned by a shared_ptr already, so this cannot move into a constructor.
    // The callback holds the cell weakly because the cell owns the text field, and a strong
    // capture would keep both alive for good.
    std::weak_ptr<GNFormTextFieldCell> weak = std::static_pointer_cast<GNFormTextFieldCell>(shared_from_this());
    textField_->setDelegate(weak);
    textField_->addTarget(platform::ControlEvent::EditingChanged, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->updateFieldValue();
    });
}

// Needs a row to be set. Alignment, secure entry and, for the types listed below, the keyboard are
// written anew, so cell settings for them last only if they are applied after this call.
void GNFormTextFieldCell::update()
{
    const auto& f = *field();
    textLabel()->setText(f.title());
    textField_->setPlaceholder(f.placeholder().isText() ? f.placeholder().asText() : fieldDescription(f.placeholder()));
    textField_->setText(f.fieldDescription());
    if (!returnKeyOverridden_)
        textField_->setReturnKeyType(platform::ReturnKeyType::Done);
    textField_->setTextAlignment(f.title().empty() ? platform::TextAlignment::Left : platform::TextAlignment::Right);
    textField_->setSecureTextEntry(false);
    const auto& type = f.type();
    if (type == gnform::kTypeText)
        textField_->setKeyboardType(KeyboardType::Default);
    else if (type == gnform::kTypeUnsigned)
        textField_->setKeyboardType(KeyboardType::NumberPad);
    else if (type == gnform::kTypeNumber || type == gnform::kTypeInteger || type == gnform::kTypeFloat)
        textField_->setKeyboardType(KeyboardType::DecimalPad);
    else if (type == gnform::kTypePassword) {
        textField_->setKeyboardType(KeyboardType::Default);
        // Has to follow the reset to false above, which keeps a cell that showed a password from
        // hiding the text of another type.
        textField_->setSecureTextEntry(true);
    } else if (type == gnform::kTypeEmail)
        textField_->setKeyboardType(KeyboardType::EmailAddress);
    else if (type == gnform::kTypePhone)
        textField_->setKeyboardType(KeyboardType::ASCIICapable);
    else if (type == gnform::kTypeURL)
        textField_->setKeyboardType(KeyboardType::URL);
}

// True means the key path was taken here. The exact paths have to be tested before the general
// "textField." prefix, which would otherwise swallow them without effect.
bool GNFormTextFieldCell::setValueForKeyPath(const std::string& keyPath, const GNValue& value)
{
    if (keyPath == "textField.keyboardType") {
        textField_->setKeyboardType(formKeyboardOfNumber(value.asInt64()));
        return true;
    }
    if (keyPath == "textField.returnKeyType") {
        textField_->setReturnKeyType(formReturnKeyOfNumber(value.asInt64()));
        returnKeyOverridden_ = true;
        return true;
    }
    if (keyPath == "textField.secureTextEntry") {
        textField_->setSecureTextEntry(value.asBool());
        return true;
    }
    if (keyPath == "textField.textAlignment") {
        // The clamp keeps the cast within 0 to 4, so a setting of 9 is treated as 4.
        textField_->setTextAlignment(static_cast<platform::TextAlignment>(std::clamp<std::int64_t>(value.asInt64(), 0, 4)));
        return true;
    }
    if (keyPath.rfind("textField.", 0) == 0)
        return true;  // capitalisation, correction, spelling, appearance: the platform has none
    return GNFormBaseCell::setValueForKeyPath(keyPath, value);
}

std::string GNFormTextFieldCell::cleanedNumberText(const std::string& type, const std::string& text)
{
    if (type == gnform::kTypeNumber || type == gnform::kTypeFloat) {
        if (text.size() < 2)
            return text == "." ? std::string() : text;
        // The search starts at index 1, then all points are removed and one is put back at the
        // place found. "1.2.3" gives index 1 and the digits "123", hence "1.23".
        const auto point = text.find('.', 1);
        std::string out;
        for (char c : text)
            if (c != '.')
                out += c;
        if (point != std::string::npos)
            out.insert(std::min(point, out.size()), ".");
        return out;
    }
    if (type == gnform::kTypeInteger || type == gnform::kTypeUnsigned) {
        errno = 0;
        char* end = nullptr;
        // Reads the leading integer and writes it back in plain form: "007" becomes "7", "12a"
        // becomes "12", and text without a leading number, even empty text, becomes "0". Values
        // too large for 64 bits stop at the nearest end of the range.
        long long v = std::strtoll(text.c_str(), &end, 10);
        if (errno == ERANGE)
            v = text.find('-') == 0 ? INT64_MIN : INT64_MAX;
        const std::string form = std::to_string(v);
        return form == text ? text : form;
    }
    return text;
}

void GNFormTextFieldCell::updateFieldValue()
{
    auto f = field();
    // The flag turns away a nested call, should setting the text or the value below lead back
    // here.
    if (!f || updating_)
        return;
    updating_ = true;
    std::string text = textField_->text();
    // While an input method composes, the field shows pinyin that is not yet
    // the text: the cut and the cleaning wait for the confirmed characters.
    if (!textField_->hasMarkedText()) {
        // The cut comes before the cleaning, so the limit counts the characters as typed,
        // including ones the cleaning then drops.
        gnApplyMaxLength(text, *f, kGNTextTooLongFormat);
        text = cleanedNumberText(f->type(), text);
    }
    if (text != textField_->text())
        textField_->setText(text);
    // The value is stored as text for number rows too, and also while composing, when it is still
    // uncut.
    f->setValue(GNValue::text(text));
    updating_ = false;
}

void GNFormTextFieldCell::textFieldDidBeginEditing(platform::TextField& field)
{
    if (!returnKeyOverridden_) {
        // The next row is looked up at each start of editing, so the key follows the rows as they
        // are now.
        auto next = nextCell();
        textField_->setReturnKeyType(next && next->canBecomeFirstResponder() ? platform::ReturnKeyType::Next
                                                                             : platform::ReturnKeyType::Done);
    }
    field.setSelectedRange({ 0, platform::utf16Length(field.text()) });
}

void GNFormTextFieldCell::textFieldDidEndEditing(platform::TextField&)
{
    // Holds the cell until the end of the method, in case the action makes the table drop it. The
    // value is stored first so that the action sees the final text.
    auto keep = shared_from_this();
    updateFieldValue();
    runAction();
}

// Goes by the key on show, so a Next key set by cell settings moves on as well. With no next row,
// Next leaves the focus where it is.
bool GNFormTextFieldCell::textFieldShouldReturn(platform::TextField& field)
{
    if (field.returnKeyType() == platform::ReturnKeyType::Next) {
        if (auto next = nextCell())
            next->becomeFirstResponder();
    } else {
        field.resignFirstResponder();
    }
    return false;
}

bool GNFormTextFieldCell::becomeFirstResponder() { return textField_->becomeFirstResponder(); }

bool GNFormTextFieldCell::resignFirstResponder() { return textField_->resignFirstResponder(); }

void GNFormTextFieldCell::touchesEnded(const std::vector<platform::Touch>& touches)
{
    // A tap anywhere in the row that reaches the cell starts editing, not just one on the text
    // field.
    GNFormBaseCell::touchesEnded(touches);
    if (!textField_->isFirstResponder())
        textField_->becomeFirstResponder();
}

void GNFormTextFieldCell::layoutSubviews()
{
    GNFormBaseCell::layoutSubviews();
    // The text field shows the value and the placeholder itself.
    detailTextLabel()->setHidden(true);
    // Has to come before the title's frame is read, since the text field is placed from it.
    fitTitleWidth();
    auto title = textLabel();
    const auto content = contentView()->bounds();
    auto f = field();
    if (f && f->isTitleUp()) {
        auto tf = title->frame();
        title->setFrame(platform::Rect(tf.x(), 12, tf.width(), tf.height() > 0 ? tf.height() : 21));
        textField_->setTextAlignment(platform::TextAlignment::Left);
        // With the title at 12 the text starts at 38, and a content width of 320 leaves 292 for
        // it.
        textField_->setFrame(platform::Rect(title->frame().x(), title->frame().y() + 26, content.width() - 10 - 10 - 8, 17));
        return;
    }
    const double h = 21;
    if (title->text().empty()) {
        textField_->setFrame(platform::Rect(10, (content.height() - h) / 2, content.width() - 20, h));
        return;
    }
    // The text field takes what the title leaves: in a content width of 320, a title ending at 100
    // gives 210. A very long title gives zero, not a negative width.
    const double x = title->frame().maxX();
    textField_->setFrame(platform::Rect(x, (content.height() - h) / 2, std::max(0.0, content.width() - 10 - x), h));
}

double GNFormTextFieldCell::heightForField(const GNFormField& field, double)
{
    return heightForFieldSize(field, { 0, 17 });
}
