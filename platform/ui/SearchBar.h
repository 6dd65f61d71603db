#pragma once
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace platform {

class Button;
class SearchBar;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar&) { }
    virtual bool searchBarShouldEndEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidEndEditing(SearchBar&) { }
    virtual bool searchBarShouldChangeText(SearchBar&, TextRange /*range*/, const std::string& /*replacement*/) { return true; }
    virtual void searchBarTextDidChange(SearchBar&, const std::string& /*text*/) { }
    virtual void searchBarSearchButtonClicked(SearchBar&) { }
    virtual void searchBarCancelButtonClicked(SearchBar&) { }
};

// The bar's ground in its bar tint, behind the field.
class SearchBarBackground : public View {
public:
    using View::View;
};

// A rounded search field with an optional cancel button ("取消"). Typing goes
// to the inner field; the bar reports it through its own delegate. As on the
// phone, the bar's one subview holds its background view, the field and the
// cancel button, in that order.
class SearchBar : public View {
public:
    explicit SearchBar(Rect frame = {});
    ~SearchBar() override;

    std::string text() const;
    void setText(std::string text);
    std::string placeholder() const;
    void setPlaceholder(std::string placeholder);
    bool showsCancelButton() const { return showsCancel_; }
    void setShowsCancelButton(bool shows, bool animated = false);
    Color barTintColor() const { return barTint_; }
    void setBarTintColor(Color color);
    std::shared_ptr<TextField> searchField();
    std::shared_ptr<Button> cancelButton() const { return cancel_; }

    void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;

private:
    class FieldDelegate;

    std::shared_ptr<View> content_;
    std::shared_ptr<SearchBarBackground> background_;
    std::shared_ptr<TextField> field_;
    std::shared_ptr<Button> cancel_;
    std::shared_ptr<FieldDelegate> fieldDelegate_;
    std::weak_ptr<SearchBarDelegate> delegate_;
    Color barTint_ = Color::rgb(201, 201, 206);
    bool showsCancel_ = false;
};

} // namespace platform
