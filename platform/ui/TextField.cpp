/*
 * Implements a single-line text input with selection, composition (marked) text, side views and
 * masked display. Typing, composing and deleting all go through replace(), which asks the
 * delegate, edits the text, moves the caret and announces the change. Positions are counted in
 * UTF-16 units throughout, for the selection, the marked range and the caret alike. Gaining or
 * losing focus flips editing_, which decides whether the caret and the side views appear.
 */
#include "platform/ui/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/TextSupport.h"

#include <cmath>

namespace platform {

namespace {

// Layout and textRect() both use this rule, so the text does not leave room for a hidden side
// view.
bool shows(TextFieldViewMode mode, bool editing)
{
    switch (mode) {
    case TextFieldViewMode::Never: return false;
    case TextFieldViewMode::Always: return true;
    case TextFieldViewMode::WhileEditing: return editing;
    case TextFieldViewMode::UnlessEditing: return !editing;
    }
    return false;
}

// Stands in for secure text with one bullet per UTF-16 unit. A bullet is itself one unit, so
// positions in the real text also fit the masked string. A character outside the basic plane shows
// as two bullets.
std::string bullets(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += "•";
    return s;
}

} // namespace

TextField::TextField(Rect frame)
    : Control(frame)
{
    // Apart from the rounded style the field paints no background, so what lies behind it has to
    // show through.
    setOpaque(false);
}

TextField::~TextField() = default;

// Setting text from code skips the delegate and sends no change event. The caret goes to the end
// and any composition is dropped, since its range referred to the old text.
void TextField::setText(std::string text)
{
    text_ = std::move(text);
    std::size_t n = uitext::utf16Length(text_);
    selection_ = { n, 0 };
    marked_.reset();
    invalidateIntrinsicContentSize();
}

void TextField::setSelectedRange(TextRange r)
{
    std::size_t n = uitext::utf16Length(text_);
    // The location is limited first, so n - r.location cannot wrap below zero. In a text of 5
    // units, {3, 10} becomes {3, 2} and {9, 1} becomes {5, 0}.
    r.location = std::min(r.location, n);
    r.length = std::min(r.length, n - r.location);
    selection_ = r;
}

void TextField::setLeftView(std::shared_ptr<View> view)
{
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = std::move(view);
    if (leftView_) addSubview(leftView_);
    setNeedsLayout();
}

void TextField::setRightView(std::shared_ptr<View> view)
{
    if (rightView_) rightView_->removeFromSuperview();
    rightView_ = std::move(view);
    if (rightView_) addSubview(rightView_);
    setNeedsLayout();
}

bool TextField::replace(TextRange range, const std::string& with, bool marks)
{
    // The delegate and the change handlers may release the field, so it holds itself until the
    // end. The field must therefore be owned by a shared_ptr.
    auto keep = shared_from_this();
    // A refusal leaves text, selection and marked range untouched and sends no event.
    if (auto d = delegate_.lock(); d && !d->textFieldShouldChangeCharacters(*this, range, with))
        return false;
    text_ = uitext::replaceRange(text_, range.location, range.length, with);
    const std::size_t units = uitext::utf16Length(with);
    // The caret lands after the new text: replacing {1, 3} of "hello" with "ipp" gives "hippo" and
    // caret 4. The next line pulls it back in range if the given range reached past the end.
    selection_ = { range.location + units, 0 };
    setSelectedRange(selection_);
    // Marking an empty string ends the composition, so marked_ does not hold a range of zero
    // length from here.
    marked_ = marks && units > 0 ? std::optional<TextRange>(TextRange { range.location, units }) : std::nullopt;
    invalidateIntrinsicContentSize();
    postChange();
    return true;
}

void TextField::postChange()
{
    sendActionsForControlEvents(ControlEvent::EditingChanged);
    NotificationCenter::defaultCenter().post(kTextFieldTextDidChangeNotification, this);
}

void TextField::insertText(std::string_view text)
{
    // During composition the new text takes the place of the marked text; otherwise it replaces
    // the selection, or goes in at the caret.
    replace(marked_.value_or(selection_), std::string(text));
}

void TextField::setMarkedText(std::string_view text)
{
    // Each update swaps out the whole previous composition and does not add to it.
    replace(marked_.value_or(selection_), std::string(text), true);
}

void TextField::unmarkText()
{
    if (!marked_)
        return;
    auto keep = shared_from_this();
    marked_.reset();
    // The confirmed text is a change of its own: checks that waited for the
    // composition act now.
    postChange();
}

void TextField::deleteBackward()
{
    if (marked_) {
        // Backspace while composing takes from the marked text only.
        auto c = uitext::characterBefore(text_, marked_->location + marked_->length);
        // Cuts the last character off the marked range: with {2, 3} and a one-unit character, the
        // two units from position 2 remain marked. Removing the last one leaves an empty string,
        // which ends the composition.
        setMarkedText(utf16Substr(text_, marked_->location, marked_->length - c.length));
        return;
    }
    TextRange r = selection_;
    if (r.length == 0) {
        // Back over one whole character (two units for a surrogate pair).
        auto c = uitext::characterBefore(text_, r.location);
        // At the start of the text there is nothing to remove, so the delegate is not asked and no
        // change is sent.
        if (c.length == 0)
            return;
        r = { c.location, c.length };
    }
    replace(r, {});
}

void TextField::pressReturn()
{
    auto keep = shared_from_this();
    // The delegate is told first, and its answer does not affect the events sent below.
    if (auto d = delegate_.lock())
        d->textFieldShouldReturn(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit | ControlEvent::PrimaryActionTriggered);
}

void TextField::clear()
{
    // The delegate is asked even when the field is empty, but a change is announced only if there
    // was text to remove.
    if (auto d = delegate_.lock(); d && !d->textFieldShouldClear(*this))
        return;
    if (text_.empty())
        return;
    text_.clear();
    selection_ = {};
    marked_.reset();
    postChange();
}

bool TextField::becomeFirstResponder()
{
    // A field that already has focus returns before the delegate is asked, so repeated taps do not
    // start editing again. The delegate is also left out when the field cannot take focus or has
    // no window.
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder() || !window())
        return false;
    if (auto d = delegate_.lock(); d && !d->textFieldShouldBeginEditing(*this))
        return false;
    return Control::becomeFirstResponder();
}

bool TextField::canResignFirstResponder() const
{
    // The delegate takes a mutable field, hence the cast in this const query. Without a delegate
    // the field may lose focus freely.
    if (auto d = delegate_.lock())
        return d->textFieldShouldEndEditing(const_cast<TextField&>(*this));
    return true;
}

void TextField::didBecomeFirstResponder()
{
    auto keep = shared_from_this();
    // The state is updated before anyone is told, so the delegate and handlers already see the
    // field as editing, with the caret at the end.
    editing_ = true;
    selection_ = { uitext::utf16Length(text_), 0 };
    // Side views shown only while editing, or only while not editing, change visibility here and
    // in didResignFirstResponder().
    setNeedsLayout();
    if (auto d = delegate_.lock())
        d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidBegin);
    NotificationCenter::defaultCenter().post(kTextFieldTextDidBeginEditingNotification, this);
}

void TextField::didResignFirstResponder()
{
    auto keep = shared_from_this();
    // Leaving the field confirms what was being composed.
    unmarkText();
    // Cleared after unmarkText(), so the change event for confirmed text comes while the field
    // still counts as editing and before the end-of-editing calls.
    editing_ = false;
    setNeedsLayout();
    if (auto d = delegate_.lock())
        d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidEnd);
    NotificationCenter::defaultCenter().post(kTextFieldTextDidEndEditingNotification, this);
}

void TextField::tapped(const Touch&)
{
    becomeFirstResponder();
}

// The proposed size is ignored, as the text is measured on one line. An empty field is measured by
// its placeholder.
Size TextField::sizeThatFits(Size) const
{
    std::string shown = shownText();
    Size s = measureText(shown.empty() ? placeholder_ : shown, font_, 0, 1);
    double h = std::max(std::ceil(s.height), std::ceil(font_.lineHeight()));
    // The rounded style adds 8 points of height but is at least 30 high: a line height of 21 gives
    // 30, and 24 gives 32. The 14 added to the width of bordered styles matches the 7 point inset
    // on each side in textRect().
    if (borderStyle_ == TextBorderStyle::RoundedRect)
        h = std::max(h + 8, 30.0);
    return { std::ceil(s.width) + (borderStyle_ == TextBorderStyle::None ? 0 : 14), h };
}

Size TextField::intrinsicContentSize() const { return sizeThatFits({}); }

std::string TextField::shownText() const
{
    return secure_ ? bullets(uitext::utf16Length(text_)) : text_;
}

// A visible side view replaces the border inset on its side. A bordered field 200 wide with a left
// view ending at 30 and no right view leaves x = 30 and a width of 200 - 30 - 7 = 163. Frames are
// read as they stand, so layoutSubviews() must have placed the views first.
Rect TextField::textRect() const
{
    Rect b(0, 0, bounds().width(), bounds().height());
    double left = borderStyle_ == TextBorderStyle::None ? 0 : 7;
    double right = left;
    if (leftView_ && shows(leftMode_, editing_))
        left = leftView_->frame().maxX();
    if (rightView_ && shows(rightMode_, editing_))
        right = b.width() - rightView_->frame().x();
    return Rect(left, 0, std::max(0.0, b.width() - left - right), b.height());
}

// Side views keep their own size and are centred vertically, flush with the left or right edge.
// Their size must be set before they are handed over.
void TextField::layoutSubviews()
{
    Control::layoutSubviews();
    Rect b = bounds();
    if (leftView_) {
        leftView_->setHidden(!shows(leftMode_, editing_));
        Size s = leftView_->frame().size;
        leftView_->setFrame(Rect(0, (b.height() - s.height) / 2, s.width, s.height));
    }
    if (rightView_) {
        rightView_->setHidden(!shows(rightMode_, editing_));
        Size s = rightView_->frame().size;
        rightView_->setFrame(Rect(b.width() - s.width, (b.height() - s.height) / 2, s.width, s.height));
    }
}

void TextField::drawContent(Canvas& canvas) const
{
    Rect b(0, 0, bounds().width(), bounds().height());
    switch (borderStyle_) {
    case TextBorderStyle::RoundedRect:
        canvas.fillRoundedRect(b, 5, Color::whiteColor());
        // The half point inset keeps a 1 point line, centred on its path, inside the bounds.
        canvas.strokeRoundedRect(b.insetBy(0.5, 0.5), 5, Color::white(0.8), 1);
        break;
    case TextBorderStyle::Line:
    case TextBorderStyle::Bezel:
        canvas.strokeRect(b.insetBy(0.5, 0.5), Color::white(0.3), 1);
        break;
    case TextBorderStyle::None:
        break;
    }
    Rect r = textRect();
    std::string shown = shownText();
    // The masked text is empty exactly when the real text is, so the placeholder works for secure
    // fields too.
    bool empty = shown.empty();
    std::string_view t = uitext::visiblePrefix(empty ? placeholder_ : shown, r.width(), 1, font_.pointSize());
    if (!t.empty()) {
        double h = std::ceil(font_.lineHeight());
        canvas.drawText(t, Rect(r.x(), (b.height() - h) / 2, r.width(), h), font_, empty ? placeholderColor_ : textColor_,
            alignment_, 1, LineBreakMode::TruncatingTail);
    }
    if (editing_) {
        // The caret after the text, so screenshots show where typing goes.
        Rect caret = caretRectForPosition(utf16Length(text_));
        if (!caret.isEmpty())
            canvas.fillRect(caret, tintColor());
    }
}

bool TextField::canPerformAction(EditAction action) const
{
    switch (action) {
    case EditAction::Paste:
        return isEnabled() && Pasteboard::general().string().has_value();
    case EditAction::Cut:
    case EditAction::Copy:
        // A secure field offers neither cut nor copy, which would hand over the hidden text.
        // Deleting a selection is still allowed.
        return selection_.length > 0 && !secure_;
    case EditAction::Delete:
        return selection_.length > 0;
    case EditAction::Select:
    case EditAction::SelectAll:
        return !text_.empty();
    }
    return false;
}

Rect TextField::caretRectForPosition(std::size_t position) const
{
    Rect r = textRect();
    std::string shown = shownText();
    // Measures the displayed text before the position, so in a secure field the caret follows the
    // bullets. The width is capped at the text area, which keeps the caret at its right edge when
    // the text is longer.
    std::string before = utf16Substr(shown, 0, position);
    double w = before.empty() ? 0 : std::min(r.width(), measureText(uitext::visiblePrefix(before, r.width(), 1, font_.pointSize()), font_, 0, 1).width);
    double h = std::ceil(font_.lineHeight());
    return Rect(r.x() + w, (bounds().height() - h) / 2, 2, h);
}

void TextField::describe(std::string& line) const
{
    if (!text_.empty())
        line += " text=" + uitext::quoted(shownText());
    if (!placeholder_.empty())
        line += " placeholder=" + uitext::quoted(placeholder_);
    if (secure_)
        line += " secure";
    if (editing_)
        line += " editing";
    if (marked_)
        line += " marked=" + std::to_string(marked_->location) + "+" + std::to_string(marked_->length);
    Control::describe(line);
}

} // namespace platform
