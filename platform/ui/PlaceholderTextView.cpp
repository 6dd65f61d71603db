/*
 * Lays a hint label over a text view and keeps it hidden whenever there is text or no hint to
 * show. Text changes go to TextView first and then through updatePlaceholder, which reads the
 * resulting text back, so the order of the two calls matters. Layout repeats that check and fits
 * the label inside the text container's insets.
 */
#include "platform/ui/PlaceholderTextView.h"

#include "platform/ui/Label.h"

namespace platform {

PlaceholderTextView::PlaceholderTextView(Rect frame)
    : TextView(frame)
    , placeholderLabel_(std::make_shared<Label>())
{
    placeholderLabel_->setTextColor(Color::rgb(199, 199, 205));
    placeholderLabel_->setFont(font());
    placeholderLabel_->setNumberOfLines(0);
    placeholderLabel_->setUserInteractionEnabled(false);
    addSubview(placeholderLabel_);
    updatePlaceholder();
}

PlaceholderTextView::~PlaceholderTextView() = default;

const std::string& PlaceholderTextView::placeholder() const { return placeholderLabel_->text(); }

// The label's hidden flag is brought up to date by the layout pass asked for here, not at once.
void PlaceholderTextView::setPlaceholder(std::string text)
{
    placeholderLabel_->setText(std::move(text));
    setNeedsLayout();
}

Color PlaceholderTextView::placeholderColor() const { return placeholderLabel_->textColor(); }
void PlaceholderTextView::setPlaceholderColor(Color color) { placeholderLabel_->setTextColor(color); }

bool PlaceholderTextView::isPlaceholderShown() const { return !placeholderLabel_->isHidden(); }

void PlaceholderTextView::setText(std::string text)
{
    TextView::setText(std::move(text));
    updatePlaceholder();
}

void PlaceholderTextView::setFont(Font font)
{
    // The label takes its copy first, because the next call moves the font away.
    placeholderLabel_->setFont(font);
    TextView::setFont(std::move(font));
    setNeedsLayout();
}

void PlaceholderTextView::insertText(std::string_view text)
{
    TextView::insertText(text);
    updatePlaceholder();
}

void PlaceholderTextView::deleteBackward()
{
    TextView::deleteBackward();
    updatePlaceholder();
}

void PlaceholderTextView::layoutSubviews()
{
    TextView::layoutSubviews();
    updatePlaceholder();
    auto inset = textContainerInset();
    auto size = bounds().size;
    // Insets wider than the view give 0 rather than a negative width: 10 wide with 8 on either
    // side would be -6.
    double width = std::max(0.0, size.width - inset.left - inset.right);
    auto fitting = placeholderLabel_->sizeThatFits({ width, size.height });
    Rect frame { { inset.left, inset.top }, { width, fitting.height } };
    // Only a change: a label laid out anew asks its text view to lay out again.
    if (!(placeholderLabel_->frame() == frame))
        placeholderLabel_->setFrame(frame);
}

void PlaceholderTextView::updatePlaceholder()
{
    placeholderLabel_->setHidden(!text().empty() || placeholderLabel_->text().empty());
}

} // namespace platform
