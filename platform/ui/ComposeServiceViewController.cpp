/*
 * Draws a compose sheet: a bar with Cancel and Post, a text view with a remaining-character count,
 * and a row for each configuration item. Appearing reloads the items, rebuilds their rows and then
 * validates the content, which decides whether Post is enabled; later text changes validate again.
 * An item reports its changes through onChange, which refreshes the row showing it. A pushed
 * configuration screen lives in a child navigation stack that covers the sheet, while bar and body
 * are hidden but keep their state. The sheet owns its views and that stack, so callbacks into the
 * sheet hold it weakly.
 */
#include "platform/ui/ComposeServiceViewController.h"

#include "platform/foundation/ExtensionContext.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ValueControls.h"

#include <algorithm>

namespace platform {

namespace {

constexpr Color kSheetBlue = Color::rgb(0, 122, 255);
constexpr Color kSheetBarColor { 0.97, 0.97, 0.97, 1 };
constexpr Color kSeparatorColor = Color::rgb(200, 199, 204);

// A bar button whose title takes the bar's tint, as the sheet's buttons do.
class SheetBarButton : public Button {
public:
    SheetBarButton() : Button(ButtonType::Custom) { }
    // Follows later tint changes; until one arrives, the title keeps the blue that makeBarButton
    // gives it.
    void tintColorDidChange() override { setTitleColor(tintColor()); }
};

std::shared_ptr<Button> makeBarButton(const std::string& title, Font font, std::function<void()> tap)
{
    auto button = std::make_shared<SheetBarButton>();
    button->setTitle(title);
    button->titleLabel()->setFont(std::move(font));
    button->setTitleColor(kSheetBlue);
    button->addTarget(ControlEvent::TouchUpInside, [tap = std::move(tap)](Control&) { tap(); });
    // Sizing comes last because the fitted size depends on the title and font set above.
    button->sizeToFit();
    return button;
}

// One configuration row: title on the left, value (or the busy indicator)
// on the right; a tap runs the item's handler.
class ConfigurationRow : public Button {
public:
    explicit ConfigurationRow(std::shared_ptr<ComposeSheetConfigurationItem> item)
        : item_(std::move(item))
    {
        title_ = std::make_shared<Label>();
        title_->setFont(Font::systemFont(17));
        title_->setTextColor(Color::black());
        // Labels, indicator and separator take no touches, so a tap anywhere on the row reaches
        // the row itself, which is the button.
        title_->setUserInteractionEnabled(false);
        value_ = std::make_shared<Label>();
        value_->setFont(Font::systemFont(17));
        value_->setTextColor(Color::white(0.55));
        value_->setTextAlignment(TextAlignment::Right);
        value_->setUserInteractionEnabled(false);
        busy_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
        busy_->setHidesWhenStopped(true);
        busy_->setUserInteractionEnabled(false);
        separator_ = std::make_shared<View>();
        separator_->setBackgroundColor(kSeparatorColor);
        separator_->setUserInteractionEnabled(false);
        addSubview(separator_);
        addSubview(title_);
        addSubview(value_);
        addSubview(busy_);
        std::weak_ptr<ComposeSheetConfigurationItem> weak = item_;
        // The locked pointer keeps the item alive while its handler runs, even if the handler
        // makes the sheet replace its items. An item without a tapHandler ignores the tap.
        addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto item = weak.lock(); item && item->tapHandler)
                item->tapHandler();
        });
        refresh();
    }

    // Copies the item's present state into the row. The constructor calls it once, and after that
    // the item's onChange does, as set in rebuildRows. The new texts may have other widths, hence
    // the layout request.
    void refresh()
    {
        title_->setText(item_->title());
        value_->setText(item_->value());
        if (item_->valuePending())
            busy_->startAnimating();
        else
            busy_->stopAnimating();
        setNeedsLayout();
    }

    void layoutSubviews() override
    {
        Button::layoutSubviews();
        const Rect b = bounds();
        constexpr double inset = 15;
        separator_->setFrame(Rect(inset, 0, std::max(0.0, b.width() - inset), 0.5));
        const Size titleSize = title_->sizeThatFits({ 0, 0 });
        title_->setFrame(Rect(inset, 0, titleSize.width, b.height()));
        // The value gets whatever the title leaves, less a gap of 12. In a row 320 wide with a
        // title 60 wide, it runs from 15 + 60 + 12 = 87 to 305.
        const double valueLeft = inset + titleSize.width + 12;
        double valueRight = b.width() - inset;
        value_->setFrame(Rect(valueLeft, 0, std::max(0.0, valueRight - valueLeft), b.height()));
        const Size valueSize = value_->sizeThatFits({ 0, 0 });
        const Size busySize = busy_->sizeThatFits({});
        // Places the indicator 8 to the left of the right-aligned value text, but never over the
        // title. With the value area from 87 to 305 and an indicator 20 wide, a text 100 wide
        // gives 305 - 100 - 8 - 20 = 177. A text 300 wide is counted as 218, which gives 59, so
        // the indicator stops at 87.
        const double busyX = std::max(valueLeft, valueRight - std::min(valueSize.width, valueRight - valueLeft) - 8 - busySize.width);
        busy_->setFrame(Rect(busyX, (b.height() - busySize.height) / 2, busySize.width, busySize.height));
    }

private:
    // Shared with the sheet's items_. The item refers back to the row only weakly, so the two do
    // not keep each other alive.
    std::shared_ptr<ComposeSheetConfigurationItem> item_;
    std::shared_ptr<Label> title_;
    std::shared_ptr<Label> value_;
    std::shared_ptr<ActivityIndicatorView> busy_;
    std::shared_ptr<View> separator_;
};

// Stands below the first configuration screen, so that its bar shows a
// back button; going back to it closes the configuration screens.
class ConfigurationRoot : public ViewController { };

} // namespace

// Turns going back from the first configuration screen into closing the whole stack. The bottom
// controller is only a placeholder, so two controllers mean one real screen and popping must not
// reveal what is below it.
class ComposeServiceViewController::ConfigurationStack : public NavigationController {
public:
    explicit ConfigurationStack(std::weak_ptr<ComposeServiceViewController> sheet) : sheet_(std::move(sheet)) { }

    std::shared_ptr<ViewController> popViewController(bool animated) override
    {
        if (viewControllers().size() > 2)
            return NavigationController::popViewController(animated);
        // Read before the sheet is called, because closing makes the sheet drop its reference to
        // this stack. Nothing after that call may touch a member.
        auto top = topViewController();
        if (auto sheet = sheet_.lock())
            sheet->popConfigurationViewController();
        return top;
    }

private:
    std::weak_ptr<ComposeServiceViewController> sheet_;
};

// --- Configuration item ---

void ComposeSheetConfigurationItem::setTitle(std::string title)
{
    // The new text is stored before changed() runs, so whoever reacts to the change reads the new
    // title. The other setters keep the same order.
    title_ = std::move(title);
    changed();
}

void ComposeSheetConfigurationItem::setValue(std::string value)
{
    value_ = std::move(value);
    changed();
}

void ComposeSheetConfigurationItem::setValuePending(bool pending)
{
    pending_ = pending;
    changed();
}

// --- Sheet ---

ComposeServiceViewController::ComposeServiceViewController() = default;

ComposeServiceViewController::~ComposeServiceViewController()
{
    // Items are shared and may outlive the sheet, so their callbacks are cleared here.
    for (auto& item : items_)
        item->onChange = nullptr;
}

// Returns a test for a view class, or an empty function for an unknown name, which the caller must
// check before calling. The tests use dynamic_cast, so derived classes match too: a configuration
// row or a bar button counts as a UIButton.
std::function<bool(const View&)> ComposeServiceViewController::viewClassNamed(const std::string& name)
{
    if (name == "SLSheetTitleView")
        return [](const View& view) { return dynamic_cast<const SLSheetTitleView*>(&view) != nullptr; };
    if (name == "UINavigationBar")
        return [](const View& view) { return dynamic_cast<const NavigationBar*>(&view) != nullptr; };
    if (name == "UIButton")
        return [](const View& view) { return dynamic_cast<const Button*>(&view) != nullptr; };
    return nullptr;
}

void ComposeServiceViewController::loadView()
{
    auto root = std::make_shared<LayoutNotifyingView>();
    root->setBackgroundColor(Color::white(0, 0.4));
    // The view and its buttons belong to this controller, so a strong capture in their callbacks
    // would keep it alive for good. sharedFromThis also requires that a shared_ptr already owns
    // the controller when the view loads.
    std::weak_ptr<ComposeServiceViewController> weak
        = std::static_pointer_cast<ComposeServiceViewController>(sharedFromThis());
    root->onLayout = [weak] {
        if (auto self = weak.lock())
            self->layoutSheet();
    };

    bar_ = std::make_shared<NavigationBar>();
    bar_->setBarTintColor(kSheetBarColor);
    bar_->setTitleColor(Color::black());
    bar_->setTintColor(kSheetBlue);
    auto item = std::make_shared<NavigationItem>();
    auto cancel = makeBarButton("Cancel", Font::systemFont(17), [weak] {
        if (auto self = weak.lock())
            self->didSelectCancel();
    });
    auto post = makeBarButton("Post", Font::boldSystemFont(17), [weak] {
        // The enabled state is checked again at the tap, so content that failed validation is not
        // posted even if the handler is run.
        if (auto self = weak.lock(); self && self->postButton() && self->postButton()->isEnabled())
            self->didSelectPost();
    });
    item->setLeftBarButtonItem(std::make_shared<BarButtonItem>(cancel));
    item->setRightBarButtonItem(std::make_shared<BarButtonItem>(post));
    // Its centre is the bar's: whatever it holds is laid out around (13, 0).
    item->setTitleView(std::make_shared<SLSheetTitleView>(Rect(0, 0, 26, 0)));
    bar_->setItems(item, nullptr);
    root->addSubview(bar_);

    body_ = std::make_shared<View>();
    body_->setBackgroundColor(Color::whiteColor());
    body_->setClipsToBounds(true);
    textView_ = std::make_shared<TextView>();
    textView_->setFont(Font::systemFont(17));
    textView_->setAccessibilityIdentifier("contentText");
    // Only the first input item supplies the starting text. It is set before the delegate is
    // attached, so filling the text view cannot reach textViewDidChange while the view is still
    // being built.
    if (extensionContext_ && !extensionContext_->inputItems().empty())
        textView_->setText(extensionContext_->inputItems().front().attributedContentText);
    textView_->setDelegate(std::weak_ptr<TextViewDelegate>(std::static_pointer_cast<ComposeServiceViewController>(sharedFromThis())));
    body_->addSubview(textView_);
    countLabel_ = std::make_shared<Label>();
    countLabel_->setFont(Font::systemFont(14));
    countLabel_->setTextAlignment(TextAlignment::Right);
    countLabel_->setAccessibilityIdentifier("charactersRemaining");
    countLabel_->setUserInteractionEnabled(false);
    // Stays hidden until setCharactersRemaining is given a number.
    countLabel_->setHidden(true);
    body_->addSubview(countLabel_);
    rows_ = std::make_shared<View>();
    body_->addSubview(rows_);
    root->addSubview(body_);
    setView(root);
}

// Sets every frame from the root's bounds and the number of items. It runs on each layout of the
// root view, and directly after rows are rebuilt or a configuration stack is opened.
void ComposeServiceViewController::layoutSheet()
{
    const Rect b = view()->bounds();
    const double width = std::max(0.0, b.width() - 2 * kSheetMargin);
    bar_->setFrame(Rect(kSheetMargin, kSheetTop, width, kBarHeight));
    const double rowsHeight = kRowHeight * static_cast<double>(items_.size());
    body_->setFrame(Rect(kSheetMargin, kSheetTop + kBarHeight, width, kTextHeight + rowsHeight));
    // The count has a strip of its own under the text.
    textView_->setFrame(Rect(0, 0, width, kTextHeight - kCountHeight));
    // Leaves 8 free at the right and 4 below: in a sheet 300 wide the label runs from 212 to 292.
    countLabel_->setFrame(Rect(width - 88, kTextHeight - kCountHeight, 80, kCountHeight - 4));
    rows_->setFrame(Rect(0, kTextHeight, width, rowsHeight));
    double y = 0;
    // Rows are stacked in subview order, which is the order of items_, since rebuildRows adds them
    // in that order.
    for (auto& row : rows_->subviews()) {
        row->setFrame(Rect(0, y, width, kRowHeight));
        y += kRowHeight;
    }
    // configurationHolder_ is used without a check, so it must exist by the time layout runs with
    // configuration_ set.
    if (configuration_) {
        // A configuration list gets room for a few rows more than the sheet.
        const double height = std::max(kBarHeight + kTextHeight + rowsHeight, kBarHeight + kConfigurationRows * kRowHeight);
        configurationHolder_->setFrame(Rect(kSheetMargin, kSheetTop, width, height));
        // The stack keeps room for a status bar above its own; the holder
        // cuts it off, so that its bar stands where the sheet's did.
        configuration_->view()->setFrame(Rect(0, -MainScreen::kStatusBarHeight, width, height + MainScreen::kStatusBarHeight));
    }
}

// Does not load the view: before loading, the result is empty even if the extension context
// carries text. textView() does load it.
std::string ComposeServiceViewController::contentText() const
{
    return textView_ ? textView_->text() : std::string();
}

std::shared_ptr<TextView> ComposeServiceViewController::textView()
{
    loadViewIfNeeded();
    return textView_;
}

// No number hides the count. Zero is still shown in grey, and only a negative number such as -3
// turns red.
void ComposeServiceViewController::setCharactersRemaining(std::optional<int> remaining)
{
    charactersRemaining_ = remaining;
    if (!countLabel_)
        return;
    countLabel_->setHidden(!remaining);
    if (remaining) {
        countLabel_->setText(std::to_string(*remaining));
        countLabel_->setTextColor(*remaining < 0 ? Color::rgb(255, 59, 48) : Color::white(0.55));
    }
}

// Null until loadView has filled the bar. The button is found through the bar item's custom view,
// so no separate pointer has to be kept in step.
std::shared_ptr<Button> ComposeServiceViewController::cancelButton() const
{
    if (!bar_ || !bar_->topItem() || !bar_->topItem()->leftBarButtonItem())
        return nullptr;
    return std::dynamic_pointer_cast<Button>(bar_->topItem()->leftBarButtonItem()->customView());
}

std::shared_ptr<Button> ComposeServiceViewController::postButton() const
{
    if (!bar_ || !bar_->topItem() || !bar_->topItem()->rightBarButtonItem())
        return nullptr;
    return std::dynamic_pointer_cast<Button>(bar_->topItem()->rightBarButtonItem()->customView());
}

// Completes the request with no returned items; without an extension context nothing happens.
void ComposeServiceViewController::didSelectPost()
{
    if (extensionContext_)
        extensionContext_->completeRequestReturningItems({}, nullptr);
}

void ComposeServiceViewController::didSelectCancel()
{
    if (extensionContext_)
        extensionContext_->cancelRequestWithError("the user cancelled");
}

// Loads the view first, since the Post button does not exist before that. Reloading the
// configuration items does not validate by itself, so a caller whose validity depends on them must
// call this as well.
void ComposeServiceViewController::validateContent()
{
    loadViewIfNeeded();
    const bool valid = isContentValid();
    if (auto post = postButton())
        post->setEnabled(valid);
}

void ComposeServiceViewController::reloadConfigurationItems()
{
    loadViewIfNeeded();
    // The old items are detached before the new ones are fetched. If configurationItems() returns
    // the same objects again, rebuildRows connects them to their new rows.
    for (auto& item : items_)
        item->onChange = nullptr;
    items_ = configurationItems();
    rebuildRows();
}

void ComposeServiceViewController::rebuildRows()
{
    // The list is read afresh on each turn because removing a row changes it.
    while (!rows_->subviews().empty())
        rows_->subviews().back()->removeFromSuperview();
    for (auto& item : items_) {
        auto row = std::make_shared<ConfigurationRow>(item);
        std::weak_ptr<ConfigurationRow> weakRow = row;
        // The row holds its item strongly, so the item's callback must hold the row weakly or
        // neither would be freed. A change arriving after the row is gone does nothing.
        item->onChange = [weakRow] {
            if (auto shown = weakRow.lock())
                shown->refresh();
        };
        rows_->addSubview(row);
    }
    layoutSheet();
}

void ComposeServiceViewController::viewWillAppear(bool)
{
    reloadConfigurationItems();
    validateContent();
    // The buttons stand in the bar before anyone looks for them.
    view()->layoutIfNeeded();
    bar_->layoutIfNeeded();
}

void ComposeServiceViewController::textViewDidChange(TextView&)
{
    validateContent();
}

// The first controller opens a stack over the sheet; further ones are pushed onto that stack.
// Nothing is animated, and a null controller is ignored.
void ComposeServiceViewController::pushConfigurationViewController(const std::shared_ptr<ViewController>& controller)
{
    if (!controller)
        return;
    loadViewIfNeeded();
    if (configuration_) {
        controller->setEdgesForExtendedLayout(RectEdge::None);
        configuration_->pushViewController(controller, false);
        return;
    }
    // The text view is about to be hidden, so it gives up the keyboard focus first.
    textView_->resignFirstResponder();
    configuration_ = std::make_shared<ConfigurationStack>(
        std::static_pointer_cast<ComposeServiceViewController>(sharedFromThis()));
    // Its rows start under its bar, not behind it.
    controller->setEdgesForExtendedLayout(RectEdge::None);
    // The placeholder goes below the first screen, so the stack starts with two controllers;
    // popConfigurationViewController relies on that count.
    configuration_->setViewControllers({ std::make_shared<ConfigurationRoot>(), controller }, false);
    addChildViewController(configuration_);
    // If the sheet is already on screen or arriving there, the new child is told of its own
    // appearance here. The begin and end calls must stay paired around adding its view.
    const bool shown = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    if (shown)
        configuration_->beginAppearanceTransition(true, false);
    configurationHolder_ = std::make_shared<View>();
    configurationHolder_->setClipsToBounds(true);
    configurationHolder_->setBackgroundColor(Color::whiteColor());
    configurationHolder_->addSubview(configuration_->view());
    view()->addSubview(configurationHolder_);
    layoutSheet();
    bar_->setHidden(true);
    body_->setHidden(true);
    configuration_->didMoveToParentViewController(this);
    if (shown)
        configuration_->endAppearanceTransition();
}

// Goes back one configuration screen. With three controllers (placeholder and two screens) the top
// one is popped and the sheet stays covered; with two, the stack is closed and the sheet is shown
// again.
void ComposeServiceViewController::popConfigurationViewController()
{
    if (!configuration_)
        return;
    if (configuration_->viewControllers().size() > 2) {
        // The qualified call goes straight to the base class, past the override in
        // ConfigurationStack that could lead back here.
        configuration_->NavigationController::popViewController(false);
        return;
    }
    // The local pointer keeps the stack alive until it has been taken apart. Clearing
    // configuration_ first means a layout during the teardown skips the stack, and a repeated call
    // returns at once.
    auto closing = std::move(configuration_);
    configuration_.reset();
    const bool shown = closing->appearance() == Appearance::Appeared || closing->appearance() == Appearance::Appearing;
    // The parent change is announced before the view leaves and completed after the disappearance
    // has ended, mirroring the order used when opening.
    closing->willMoveToParentViewController(nullptr);
    if (shown)
        closing->beginAppearanceTransition(false, false);
    closing->view()->removeFromSuperview();
    configurationHolder_->removeFromSuperview();
    configurationHolder_.reset();
    if (shown)
        closing->endAppearanceTransition();
    closing->removeFromParentViewController();
    bar_->setHidden(false);
    body_->setHidden(false);
}

// Null while no configuration screen is open.
std::shared_ptr<ViewController> ComposeServiceViewController::topConfigurationViewController() const
{
    return configuration_ ? configuration_->topViewController() : nullptr;
}

} // namespace platform
