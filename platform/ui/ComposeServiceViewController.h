#pragma once
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ActivityIndicatorView;
class Button;
class ExtensionContext;
class Label;
class NavigationBar;
class NavigationController;

// One row of a compose sheet under its text: a title, a value (or the busy
// indicator while the value is pending) and what a tap does.
class ComposeSheetConfigurationItem {
public:
    static std::shared_ptr<ComposeSheetConfigurationItem> create() { return std::make_shared<ComposeSheetConfigurationItem>(); }
    ComposeSheetConfigurationItem() = default;
    ComposeSheetConfigurationItem(const ComposeSheetConfigurationItem&) = delete;
    ComposeSheetConfigurationItem& operator=(const ComposeSheetConfigurationItem&) = delete;

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::string& value() const { return value_; }
    void setValue(std::string value);
    bool valuePending() const { return pending_; }
    void setValuePending(bool pending);

    std::function<void()> tapHandler;
    // The sheet listens to show a change.
    std::function<void()> onChange;

private:
    void changed() { if (onChange) onChange(); }

    std::string title_;
    std::string value_;
    bool pending_ = false;
};

// The title in the middle of a compose sheet's bar.
class SLSheetTitleView : public View {
public:
    using View::View;
};

// The compose sheet a share extension shows over the sharing app: a bar with
// cancel and post buttons around the sheet's title, a text view that starts
// with the first input item's text, the remaining-characters count when the
// subclass sets one, and the configuration rows. As the text changes the
// sheet asks isContentValid() and enables the post button by the answer.
// Post and cancel call didSelectPost() and didSelectCancel(), whose defaults
// complete or cancel the extension request. Configuration screens are pushed
// over the text and rows and popped again. Main thread.
class ComposeServiceViewController : public ViewController, public TextViewDelegate {
public:
    static constexpr double kSheetMargin = 16;
    static constexpr double kSheetTop = 80;
    static constexpr double kBarHeight = 44;
    static constexpr double kTextHeight = 160;
    static constexpr double kRowHeight = 44;
    static constexpr double kCountHeight = 24;
    // Rows a configuration screen has room for at least.
    static constexpr double kConfigurationRows = 6;

    ComposeServiceViewController();
    ~ComposeServiceViewController() override;

    std::shared_ptr<ExtensionContext> extensionContext() const { return extensionContext_; }
    void setExtensionContext(std::shared_ptr<ExtensionContext> context) { extensionContext_ = std::move(context); }

    // --- Text ---
    std::string contentText() const;
    std::shared_ptr<TextView> textView();
    std::optional<int> charactersRemaining() const { return charactersRemaining_; }
    void setCharactersRemaining(std::optional<int> remaining);

    // --- What subclasses answer ---
    virtual bool isContentValid() { return true; }
    virtual void didSelectPost();
    virtual void didSelectCancel();
    virtual std::vector<std::shared_ptr<ComposeSheetConfigurationItem>> configurationItems() { return {}; }

    // Asks isContentValid() again and enables the post button by it.
    void validateContent();
    // Asks configurationItems() again and shows them.
    void reloadConfigurationItems();
    const std::vector<std::shared_ptr<ComposeSheetConfigurationItem>>& shownConfigurationItems() const { return items_; }

    // --- Configuration screens ---
    void pushConfigurationViewController(const std::shared_ptr<ViewController>& controller);
    void popConfigurationViewController();
    // The screen pushed last, if any.
    std::shared_ptr<ViewController> topConfigurationViewController() const;

    // --- Parts, for subclasses that restyle them ---
    // The sheet's bar, a direct subview of the view: the cancel and post
    // buttons and the SLSheetTitleView are its direct subviews.
    std::shared_ptr<NavigationBar> sheetBar() const { return bar_; }
    std::shared_ptr<Button> cancelButton() const;
    std::shared_ptr<Button> postButton() const;
    // A view class by its name ("SLSheetTitleView", "UINavigationBar",
    // "UIButton"): a test that a view is of it or derives from it; empty
    // when no class has that name.
    static std::function<bool(const View&)> viewClassNamed(const std::string& name);

    void loadView() override;
    void viewWillAppear(bool animated) override;

    // --- TextViewDelegate ---
    void textViewDidChange(TextView&) override;

private:
    class ConfigurationStack;
    void layoutSheet();
    void rebuildRows();

    std::shared_ptr<ExtensionContext> extensionContext_;
    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<View> body_;
    std::shared_ptr<TextView> textView_;
    std::shared_ptr<Label> countLabel_;
    std::shared_ptr<View> rows_;
    std::vector<std::shared_ptr<ComposeSheetConfigurationItem>> items_;
    std::shared_ptr<ConfigurationStack> configuration_;
    std::shared_ptr<View> configurationHolder_;
    std::optional<int> charactersRemaining_;
};

} // namespace platform
