/*
 * Builds an alert or action sheet out of plain views and runs the chosen action's handler once the
 * dismissal completes. loadView makes the dimmed background and calls build, which lays out title,
 * message, text fields and buttons from the stored members; setMessage, addAction and addTextField
 * call build again when the view is already loaded. Button taps, chooseAction and a tap beside a
 * sheet all end in choose, which lets a single choice through.
 */
#include "platform/ui/AlertController.h"

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

constexpr double kAlertWidth = 270;
constexpr double kButtonHeight = 44;
constexpr double kPadding = 16;

} // namespace

std::shared_ptr<AlertAction> AlertAction::create(std::string title, AlertActionStyle style, Handler handler)
{
    return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
}

AlertAction::AlertAction(std::string title, AlertActionStyle style, Handler h)
    : handler(std::move(h))
    , title_(std::move(title))
    , style_(style)
{
}

std::shared_ptr<AlertController> AlertController::create(std::string title, std::string message, AlertControllerStyle style)
{
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : message_(std::move(message))
    , style_(style)
{
    setTitle(std::move(title));
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

AlertController::~AlertController() = default;

void AlertController::setMessage(std::string message)
{
    message_ = std::move(message);
    if (isViewLoaded())
        build();
}

// A null action is ignored. The same action added twice is kept twice and gets two buttons.
void AlertController::addAction(const std::shared_ptr<AlertAction>& action)
{
    if (!action)
        return;
    actions_.push_back(action);
    if (isViewLoaded())
        build();
}

void AlertController::addTextField(const std::function<void(TextField&)>& configure)
{
    if (style_ != AlertControllerStyle::Alert)
        return;  // the platform allows text fields in alerts only
    // The defaults are set before the configuration runs, so the caller can override them. The
    // frame is the exception: build sets it anew.
    auto field = std::make_shared<TextField>(Rect(0, 0, kAlertWidth - 2 * kPadding, 28));
    field->setBorderStyle(TextBorderStyle::Line);
    field->setFont(Font::systemFont(13));
    if (configure)
        configure(*field);
    textFields_.push_back(field);
    if (isViewLoaded())
        build();
}

void AlertController::loadView()
{
    auto v = std::make_shared<View>(MainScreen::bounds());
    v->setBackgroundColor(Color::black().withAlpha(0.4));
    // The view owns the recognizer and the controller owns the view, so a strong reference in the
    // callback would keep all three alive for good.
    std::weak_ptr<AlertController> weak = std::static_pointer_cast<AlertController>(sharedFromThis());
    // A tap beside an action sheet cancels it, when it has a cancel action.
    auto outside = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& g) {
        auto self = weak.lock();
        if (!self || self->style_ != AlertControllerStyle::ActionSheet || !self->box_)
            return;
        Point p = g.locationInView(self->box_.get());
        if (self->box_->bounds().contains(p))
            return;
        // The first cancel action is taken; choose ignores it when it is disabled.
        for (auto& a : self->actions_)
            if (a->style() == AlertActionStyle::Cancel)
                return self->choose(a);
    });
    // The recognizer sits on the whole background and sees taps on the buttons too, so it must not
    // take those touches away from them.
    outside->setCancelsTouchesInView(false);
    v->addGestureRecognizer(outside);
    // build adds the box to view(), so the view has to be set first.
    setView(v);
    build();
}

void AlertController::viewDidAppear(bool)
{
    if (!textFields_.empty())
        textFields_.front()->becomeFirstResponder();
}

// Throws the old box away and lays out a new one, so it can run any number of times. Enabled
// states and the preferred action are read here; a later change to them shows at the next build.
void AlertController::build()
{
    auto root = view();
    if (box_)
        box_->removeFromSuperview();
    // The fields outlive the box: they are taken out and put into the new one, which keeps what
    // the user has typed.
    for (auto& f : textFields_)
        f->removeFromSuperview();
    Rect screen = root->bounds();
    bool sheet = style_ == AlertControllerStyle::ActionSheet;
    double width = sheet ? screen.width() - 20 : kAlertWidth;
    // The height stays 0 until the contents are measured; the final frame is set at the end.
    box_ = std::make_shared<View>(Rect(0, 0, width, 0));
    box_->setBackgroundColor(Color::white(0.97));
    box_->setCornerRadius(sheet ? 13 : 14);
    box_->setClipsToBounds(true);
    box_->setAccessibilityIdentifier("alert");
    double y = kPadding;
    // Places one centred text at y and moves y past it with a gap of 4. Empty text takes no room.
    auto addLabel = [&](const std::string& text, Font font, Color color) {
        if (text.empty())
            return;
        auto l = std::make_shared<Label>();
        l->setText(text);
        l->setFont(font);
        l->setTextColor(color);
        l->setNumberOfLines(0);
        l->setTextAlignment(TextAlignment::Center);
        Size s = l->sizeThatFits({ width - 2 * kPadding, 0 });
        l->setFrame(Rect(kPadding, y, width - 2 * kPadding, s.height));
        box_->addSubview(l);
        y += s.height + 4;
    };
    addLabel(title(), sheet ? Font::systemFont(13) : Font::boldSystemFont(17), sheet ? Color::white(0.45) : Color::black());
    addLabel(message_, Font::systemFont(13), sheet ? Color::white(0.45) : Color::black());
    for (auto& f : textFields_) {
        y += 4;
        f->setFrame(Rect(kPadding, y, width - 2 * kPadding, 28));
        box_->addSubview(f);
        y += 28;
    }
    // The last label already left 4 below itself, so 12 more makes the full padding. A lone text
    // 20 high ends at 36, y stands at 40, and the buttons start at 52.
    y += kPadding - 4;
    // With nothing above them the buttons start at the top edge of the box.
    if (title().empty() && message_.empty() && textFields_.empty())
        y = 0;
    // A sheet lists cancel last; an alert with two actions puts them side by side.
    std::vector<std::shared_ptr<AlertAction>> ordered;
    // Two passes keep the order of adding within each group; an alert keeps the order of adding
    // throughout.
    for (auto& a : actions_)
        if (!sheet || a->style() != AlertActionStyle::Cancel)
            ordered.push_back(a);
    if (sheet)
        for (auto& a : actions_)
            if (a->style() == AlertActionStyle::Cancel)
                ordered.push_back(a);
    // Two buttons share the alert's width of 270, at x 0 and 135. Any other number is stacked.
    bool sideBySide = !sheet && ordered.size() == 2;
    std::weak_ptr<AlertController> weak = std::static_pointer_cast<AlertController>(sharedFromThis());
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        auto& a = ordered[i];
        auto b = std::make_shared<Button>(ButtonType::System);
        b->setTitle(a->title());
        Color c = a->style() == AlertActionStyle::Destructive ? Color::rgb(255, 59, 48) : Color::rgb(0, 122, 255);
        b->setTitleColor(c);
        b->titleLabel()->setFont(a->style() == AlertActionStyle::Cancel || a == preferred_ ? Font::boldSystemFont(17)
                                                                                          : Font::systemFont(17));
        b->setEnabled(a->isEnabled());
        b->setBorderWidth(0.5);
        b->setBorderColor(Color::white(0.8));
        if (sideBySide)
            b->setFrame(Rect(i * width / 2, y, width / 2, kButtonHeight));
        else
            b->setFrame(Rect(0, y + i * kButtonHeight, width, kButtonHeight));
        // The controller owns the button through its box, so the button's callback holds
        // controller and action weakly to avoid a cycle.
        std::weak_ptr<AlertAction> weakAction = a;
        b->addTarget(ControlEvent::TouchUpInside, [weak, weakAction](Control&) {
            auto self = weak.lock();
            auto action = weakAction.lock();
            if (self && action)
                self->choose(action);
        });
        box_->addSubview(b);
    }
    double buttons = sideBySide ? kButtonHeight : ordered.size() * kButtonHeight;
    // A sheet 200 high on a screen 480 high starts at 270, which leaves 10 below it. An alert is
    // centred both ways.
    double h = y + buttons;
    if (sheet)
        box_->setFrame(Rect(10, screen.height() - h - 10, width, h));
    else
        box_->setFrame(Rect((screen.width() - width) / 2, (screen.height() - h) / 2, width, h));
    root->addSubview(box_);
}

// Takes the first enabled action with this title, passing over disabled ones of the same name.
// False means that none matched.
bool AlertController::chooseAction(const std::string& title)
{
    for (auto& a : actions_)
        if (a->title() == title && a->isEnabled()) {
            choose(a);
            return true;
        }
    return false;
}

void AlertController::choose(const std::shared_ptr<AlertAction>& action)
{
    if (chosen_ || !action->isEnabled())
        return;
    // Set before the dismissal starts, so a second tap while the box is still leaving does
    // nothing. It is never reset: one controller serves one choice.
    chosen_ = true;
    // The dismissal may drop the last outside reference, so this one keeps the controller alive
    // until the call returns. The completion holds the action itself and does not need the
    // controller.
    auto keep = sharedFromThis();
    dismissViewController(true, [action] {
        if (action->handler)
            action->handler(*action);
    });
}

} // namespace platform
