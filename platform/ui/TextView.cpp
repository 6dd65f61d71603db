/*
 * Turns keyboard input into edits of one string and keeps the caret, the marked range and the
 * scrollable content size in step with it. Typing, deleting and composing all go through replace,
 * which asks the delegate, changes the text, recomputes the size and then announces the change.
 * Programmatic setText skips the question and the announcement. Becoming and resigning first
 * responder bracket editing, and measuring and drawing share the same wrap width and line spacing.
 */
#include "platform/ui/TextView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/TextSupport.h"

#include <cmath>

namespace platform {

TextView::TextView(Rect frame)
    : ScrollView(frame)
{
    setBackgroundColor(Color::whiteColor());
}

TextView::~TextView() = default;

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> d)
{
    // The typed pointer serves the text callbacks and the base gets the same object for scrolling;
    // both are weak, so the view does not keep its delegate alive.
    delegate_ = d;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
}

void TextView::setText(std::string text)
{
    text_ = std::move(text);
    // The old selection and marked range refer to the replaced text, so the caret goes to the new
    // end and composition is dropped.
    selection_ = { uitext::utf16Length(text_), 0 };
    marked_.reset();
    updateContentSize();
}

void TextView::setFont(Font font)
{
    font_ = std::move(font);
    updateContentSize();
}

void TextView::setEditable(bool on)
{
    editable_ = on;
    // A selectable view with an input view can still be first responder when read-only, so it
    // resigns only if that no longer holds.
    if (!canBecomeFirstResponder() && isFirstResponder())
        resignFirstResponder();
}

void TextView::setTextContainerInset(EdgeInsets inset)
{
    inset_ = inset;
    updateContentSize();
}

void TextView::setSelectedRange(TextRange r)
{
    std::size_t n = uitext::utf16Length(text_);
    r.location = std::min(r.location, n);
    // Clamping against what remains avoids adding location and length, which could overflow. With
    // 5 units, {4, 10} becomes {4, 1}.
    r.length = std::min(r.length, n - r.location);
    selection_ = r;
    if (auto d = delegate_.lock())
        d->textViewDidChangeSelection(*this);
}

bool TextView::replace(TextRange range, const std::string& with, bool marks)
{
    // The delegate and observers run arbitrary code that may release the view; this reference
    // keeps it alive until the method returns.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock(); d && !d->textViewShouldChangeText(*this, range, with))
        return false;
    text_ = uitext::replaceRange(text_, range.location, range.length, with);
    std::size_t n = uitext::utf16Length(text_);
    const std::size_t units = uitext::utf16Length(with);
    // The caret lands after the new text: replacing {2, 3} with two units gives {4, 0}. Selection,
    // marks and size are all updated before postChange, so callbacks see a consistent view.
    selection_ = { std::min(n, range.location + units), 0 };
    // Marking an empty text ends composition, since no empty marked range is kept.
    marked_ = marks && units > 0 ? std::optional<TextRange>(TextRange { range.location, units }) : std::nullopt;
    updateContentSize();
    postChange();
    return true;
}

void TextView::postChange()
{
    if (auto d = delegate_.lock())
        d->textViewDidChange(*this);
    NotificationCenter::defaultCenter().post(kTextViewTextDidChangeNotification, this);
}

void TextView::insertText(std::string_view text)
{
    // First responder only for its input view: nothing to type into.
    if (editable_)
        replace(marked_.value_or(selection_), std::string(text));
}

void TextView::setMarkedText(std::string_view text)
{
    if (editable_)
        replace(marked_.value_or(selection_), std::string(text), true);
}

void TextView::unmarkText()
{
    if (!marked_)
        return;
    auto keep = shared_from_this();
    // Cleared before the announcement so that handlers asking hasMarkedText() get false. The text
    // itself does not change.
    marked_.reset();
    // The confirmed text is a change of its own: checks that waited for the
    // composition act now.
    postChange();
}

void TextView::deleteBackward()
{
    if (!editable_)
        return;
    if (marked_) {
        // Backspace while composing takes from the marked text only.
        auto c = uitext::characterBefore(text_, marked_->location + marked_->length);
        // With "ni" marked at {3, 2}, the last character is one unit, so "n" is set again and the
        // mark becomes {3, 1}. Removing the last marked character leaves an empty text, which ends
        // composition.
        setMarkedText(utf16Substr(text_, marked_->location, marked_->length - c.length));
        return;
    }
    // A selection is deleted whole; a bare caret removes the character before it, both units of a
    // surrogate pair included. At the start of the text the delegate is not asked.
    TextRange r = selection_;
    if (r.length == 0) {
        auto c = uitext::characterBefore(text_, r.location);
        if (c.length == 0)
            return;
        r = { c.location, c.length };
    }
    replace(r, {});
}

bool TextView::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder() || !window())
        return false;
    // Asked last, so the delegate hears nothing when the view already has focus or could not take
    // it.
    if (auto d = delegate_.lock(); d && !d->textViewShouldBeginEditing(*this))
        return false;
    return ScrollView::becomeFirstResponder();
}

bool TextView::canResignFirstResponder() const
{
    if (auto d = delegate_.lock())
        return d->textViewShouldEndEditing(const_cast<TextView&>(*this));
    return true;
}

void TextView::didBecomeFirstResponder()
{
    auto keep = shared_from_this();
    // Set before the callbacks so that they see isEditing() as true. It is also set for a
    // read-only view that is first responder for its input view.
    editing_ = true;
    if (auto d = delegate_.lock())
        d->textViewDidBeginEditing(*this);
    NotificationCenter::defaultCenter().post(kTextViewTextDidBeginEditingNotification, this);
}

void TextView::didResignFirstResponder()
{
    auto keep = shared_from_this();
    // Leaving the view confirms what was being composed.
    unmarkText();
    editing_ = false;
    if (auto d = delegate_.lock())
        d->textViewDidEndEditing(*this);
    NotificationCenter::defaultCenter().post(kTextViewTextDidEndEditingNotification, this);
}

void TextView::touchesEnded(const std::vector<Touch>&)
{
    if (editable_)
        becomeFirstResponder();
}

void TextView::setLineSpacing(double points)
{
    // NaN, infinities and negative values become 0. The content size follows in the layout pass,
    // through layoutSubviews.
    lineSpacing_ = std::isfinite(points) ? std::max(0.0, points) : 0;
    setNeedsLayout();
}

AttributedString TextView::spacedText() const
{
    TextAttributes attributes;
    attributes.font = font_;
    attributes.color = textColor_;
    attributes.lineSpacing = lineSpacing_;
    attributes.alignment = alignment_;
    return AttributedString(text_, attributes);
}

Size TextView::sizeThatFits(Size size) const
{
    double width = size.width > 0 ? size.width : bounds().width();
    // At least one point is left for wrapping even when the insets are wider than the view.
    double inner = std::max(1.0, width - inset_.left - inset_.right);
    // An empty text still takes one line's height. The choice between attributed and plain
    // measuring must match the one in drawContent, or the content height would not fit what is
    // drawn.
    Size s = text_.empty()      ? Size { 0, font_.lineHeight() }
        : lineSpacing_ > 0 ? measureAttributed(spacedText(), inner, 0, LineBreakMode::WordWrap)
                           : measureText(text_, font_, inner, 0, LineBreakMode::WordWrap);
    return { width, std::ceil(s.height + inset_.top + inset_.bottom) };
}

void TextView::updateContentSize()
{
    Size s = sizeThatFits({ bounds().width(), 0 });
    setContentSize({ bounds().width(), s.height });
}

void TextView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // A new width wraps the text differently, so the height is measured again on each layout.
    updateContentSize();
}

void TextView::drawContent(Canvas& canvas) const
{
    if (text_.empty())
        return;
    Rect b = bounds();
    double inner = std::max(1.0, b.width() - inset_.left - inset_.right);
    // Content scrolls with the bounds origin.
    canvas.save();
    // With the view scrolled down 100 points, b.y() is 100 and the text moves up by that much.
    canvas.translate(-b.x(), -b.y());
    if (lineSpacing_ > 0)
        canvas.drawAttributed(spacedText(), Rect(inset_.left, inset_.top, inner, 0), 0, LineBreakMode::WordWrap, {},
                              alignment_);
    else
        canvas.drawText(text_, Rect(inset_.left, inset_.top, inner, 0), font_, textColor_, alignment_, 0,
                        LineBreakMode::WordWrap);
    canvas.restore();
}

void TextView::describe(std::string& line) const
{
    if (!text_.empty())
        line += " text=" + uitext::quoted(text_);
    if (editing_)
        line += " editing";
    if (!editable_)
        line += " readonly";
    if (marked_)
        line += " marked=" + std::to_string(marked_->location) + "+" + std::to_string(marked_->length);
    View::describe(line);
}

} // namespace platform
