/*
 * Builds a search bar from a text field, a tinted background and an optional cancel button, all
 * inside one content view, and turns their events into calls on a weakly held delegate. Editing
 * events reach it through a small adapter set as the field's delegate, while text changes and
 * cancel presses arrive through control targets. Frames are computed by hand from the bar's
 * bounds, so adding or removing the cancel button requests a new layout.
 */
#include "platform/ui/SearchBar.h"

#include "platform/ui/Button.h"

namespace platform {

// Passes the field's delegate calls on to the bar's delegate. With no bar or no delegate the
// yes/no questions answer true, so editing goes ahead.
class SearchBar::FieldDelegate : public TextFieldDelegate {
public:
    explicit FieldDelegate(SearchBar* bar) : bar_(bar) { }
    // A non-null result implies bar_ is set, which is why the callers below dereference bar_ after
    // testing the result alone.
    std::shared_ptr<SearchBarDelegate> d() const { return bar_ ? bar_->delegate_.lock() : nullptr; }
    bool textFieldShouldBeginEditing(TextField&) override { auto x = d(); return !x || x->searchBarShouldBeginEditing(*bar_); }
    void textFieldDidBeginEditing(TextField&) override { if (auto x = d()) x->searchBarTextDidBeginEditing(*bar_); }
    bool textFieldShouldEndEditing(TextField&) override { auto x = d(); return !x || x->searchBarShouldEndEditing(*bar_); }
    void textFieldDidEndEditing(TextField&) override { if (auto x = d()) x->searchBarTextDidEndEditing(*bar_); }
    bool textFieldShouldChangeCharacters(TextField&, TextRange r, const std::string& s) override
    {
        auto x = d();
        return !x || x->searchBarShouldChangeText(*bar_, r, s);
    }
    bool textFieldShouldReturn(TextField&) override
    {
        if (auto x = d())
            x->searchBarSearchButtonClicked(*bar_);
        return true;
    }
    SearchBar* bar_;
};

// An empty frame keeps its origin but gets a size of 320 by 44.
SearchBar::SearchBar(Rect frame)
    : View(frame.isEmpty() ? Rect(frame.origin, { 320, 44 }) : frame)
{
    content_ = std::make_shared<View>(bounds());
    content_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    background_ = std::make_shared<SearchBarBackground>(content_->bounds());
    background_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    background_->setBackgroundColor(barTint_);
    content_->addSubview(background_);
    addSubview(content_);
    fieldDelegate_ = std::make_shared<FieldDelegate>(this);
    field_ = std::make_shared<TextField>();
    field_->setBorderStyle(TextBorderStyle::RoundedRect);
    field_->setFont(Font::systemFont(14));
    field_->setReturnKeyType(ReturnKeyType::Search);
    field_->setDelegate(fieldDelegate_);
    field_->addTarget(ControlEvent::EditingChanged, [this](Control&) {
        if (auto d = delegate_.lock())
            d->searchBarTextDidChange(*this, field_->text());
    });
    content_->addSubview(field_);
}

SearchBar::~SearchBar()
{
    // A caller may still hold the field through searchField(), so the adapter's raw pointer is
    // cleared here and d() then yields null.
    fieldDelegate_->bar_ = nullptr;
}

std::string SearchBar::text() const { return field_->text(); }

void SearchBar::setText(std::string text)
{
    field_->setText(std::move(text));
    // Text set from code is reported too, so a delegate that calls setText while handling the
    // change is entered again.
    if (auto d = delegate_.lock())
        d->searchBarTextDidChange(*this, field_->text());
}

std::string SearchBar::placeholder() const { return field_->placeholder(); }
void SearchBar::setPlaceholder(std::string p) { field_->setPlaceholder(std::move(p)); }

std::shared_ptr<TextField> SearchBar::searchField() { return field_; }

void SearchBar::setBarTintColor(Color color)
{
    barTint_ = color;
    background_->setBackgroundColor(color);
}

void SearchBar::setShowsCancelButton(bool shows, bool)
{
    showsCancel_ = shows;
    // The button exists just while it is shown, and layoutSubviews tests the pointer rather than
    // the flag. Repeating a value creates no second button.
    if (shows && !cancel_) {
        cancel_ = std::make_shared<Button>(ButtonType::System);
        cancel_->setTitle("取消");
        cancel_->addTarget(ControlEvent::TouchUpInside, [this](Control&) {
            if (auto d = delegate_.lock())
                d->searchBarCancelButtonClicked(*this);
        });
        content_->addSubview(cancel_);
    } else if (!shows && cancel_) {
        cancel_->removeFromSuperview();
        cancel_.reset();
    }
    setNeedsLayout();
}

bool SearchBar::becomeFirstResponder() { return field_->becomeFirstResponder(); }
bool SearchBar::resignFirstResponder() { return field_->resignFirstResponder(); }

void SearchBar::layoutSubviews()
{
    View::layoutSubviews();
    Rect b = bounds();
    content_->setFrame(Rect(0, 0, b.width(), b.height()));
    background_->setFrame(content_->bounds());
    double right = 8;
    if (cancel_) {
        Size s = cancel_->sizeThatFits({});
        cancel_->setFrame(Rect(b.width() - s.width - 8, (b.height() - s.height) / 2, s.width, s.height));
        // In a bar 320 wide, a button 40 wide starts at 272 and right becomes 56, so the field
        // runs from 8 to 264, leaving a gap of 8. Without a button the field is 304 wide.
        right = s.width + 16;
    }
    field_->setFrame(Rect(8, (b.height() - 28) / 2, std::max(0.0, b.width() - 8 - right), 28));
}

Size SearchBar::sizeThatFits(Size size) const
{
    return { size.width > 0 ? size.width : bounds().width(), 44 };
}

} // namespace platform
