/*
 * Lays out a short task form and keeps its choices in a composition object, which also does the
 * sending. Taps and picker changes go into the composition at once and then to the controls, while
 * the title is read from its field only at the moment of sending. The embedding screen drives it
 * through sendIfPossibleAndDo and cancelIfPossibleAndDo and learns the outcome from the block it
 * passes. The flag sending_ allows one send at a time.
 */
#include "projects/KVDComposeTaskViewController.h"

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/categories/views/ProgressHUDOkHud.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/textLimits/QRBMaximumLength.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ScrollView.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDSelectMemberManager.h"
#include "tasks/QRBTask.h"

namespace {

// The due-date field opens the picker in place of the keyboard.
class ComposeDueDateField : public platform::TextField {
public:
    using platform::TextField::TextField;
    // Once the controller has released the picker view this gives null.
    std::shared_ptr<platform::View> inputView() const override { return picker.lock(); }
    // Weak because the controller owns the picker view through dueDateInputView_; the field only
    // points to it.
    std::weak_ptr<platform::View> picker;
};

const platform::Color kComposeTextColor = platform::Color::rgb(51, 51, 51);
const platform::Color kComposeHintColor = platform::Color::rgb(153, 153, 153);
const platform::Color kComposeGreen = platform::Color::rgb(26, 179, 148);

} // namespace

KVDComposeTaskViewController::KVDComposeTaskViewController() : QZViewController("KVDComposeTaskViewController") { }

void KVDComposeTaskViewController::setProject(const std::shared_ptr<KVDProject>& project)
{
    // A copy, so that later changes to the caller's project do not alter where this task goes.
    // Null is kept and becomes an empty project id when sending.
    project_ = project ? project->copy() : nullptr;
}

void KVDComposeTaskViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(platform::Color::whiteColor());
    const double width = root->bounds().width();
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    // Each handler locks the controller for the length of one call. The controls holding the
    // handlers belong to the controller, so a strong capture would keep it alive for good.
    auto screen = [weak] { return std::dynamic_pointer_cast<KVDComposeTaskViewController>(weak.lock()); };

    scrollView_ = std::make_shared<platform::ScrollView>(root->bounds());
    scrollView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    // The content height is fixed, so a form squeezed by the keyboard scrolls instead of shrinking
    // its rows.
    scrollView_->setContentSize({ width, kFormHeight });
    root->addSubview(scrollView_);

    // The captions run from 12 to 82, which is where the value column of each row begins.
    auto rowTitle = [&](const char* text, double y) {
        auto label = std::make_shared<platform::Label>(platform::Rect(12, y, 70, 44));
        label->setText(text);
        label->setFont(platform::Font::systemFont(14));
        label->setTextColor(kComposeHintColor);
        scrollView_->addSubview(label);
    };

    titleField_ = std::make_shared<platform::TextField>(platform::Rect(12, 8, width - 24, 44));
    titleField_->setPlaceholder(kTitlePlaceholder);
    titleField_->setFont(platform::Font::systemFont(16));
    titleField_->setTextColor(kComposeTextColor);
    titleField_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    scrollView_->addSubview(titleField_);
    qrb_setMaxLength(titleField_, static_cast<std::int64_t>(KVDTaskComposition::kMaxTitleLength));

    rowTitle(kPrincipalTitle, 60);
    // Leaves room for the round button: at a width of 320 the label ends at 264, and the button
    // covers 268 to 304.
    principalsLabel_ = std::make_shared<platform::Label>(platform::Rect(82, 60, width - 82 - 56, 44));
    principalsLabel_->setFont(platform::Font::systemFont(14));
    principalsLabel_->setTextColor(kComposeTextColor);
    scrollView_->addSubview(principalsLabel_);
    auto add = std::make_shared<platform::Button>(platform::Rect(width - 52, 64, 36, 36));
    add->setTitle("+");
    add->setTitleColor(kComposeGreen);
    add->setAccessibilityIdentifier("KVDComposeTaskAddPrincipal");
    add->setCornerRadius(18);
    add->setBorderWidth(1);
    add->setBorderColor(kComposeGreen);
    add->addTarget(platform::ControlEvent::TouchUpInside, [screen](platform::Control&) {
        auto self = screen();
        if (!self)
            return;
        self->titleField_->resignFirstResponder();
        self->dueDateTextField_->resignFirstResponder();
        std::weak_ptr<KVDComposeTaskViewController> later = self;
        // Both fields give up the focus first and the chooser follows a moment later, so it does
        // not open over an input view still in use. The form may be gone by then, hence the weak
        // pointer.
        platform::RunLoop::main().schedule(0.1, [later] {
            if (auto again = later.lock())
                again->choosePrincipals();
        });
    });
    scrollView_->addSubview(add);

    rowTitle(kDueDateTitle, 112);
    dueDatePicker_ = std::make_shared<platform::DatePicker>(platform::Rect(0, 0, width, 216));
    dueDatePicker_->setMode(platform::DatePickerMode::DateAndTime);
    dueDatePicker_->setMinuteInterval(KVDTaskComposition::kMinuteInterval);
    dueDatePicker_->setDate(platform::RunLoop::main().now());
    dueDatePicker_->onValueChanged = [screen](platform::DatePicker&) {
        if (auto self = screen())
            self->dueDatePickerPicked();
    };
    // The picker with its save and discard bar on top, in the keyboard's place.
    dueDateInputView_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, 44 + 216));
    dueDateInputView_->setBackgroundColor(platform::Color::whiteColor());
    // Moved down by the height of the bar, which takes the top 44 of the input view.
    dueDatePicker_->setFrame({ 0, 44, width, 216 });
    dueDatePicker_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    dueDateInputView_->addSubview(dueDatePicker_);
    auto field = std::make_shared<ComposeDueDateField>(platform::Rect(82, 112, width - 94, 44));
    // dueDateInputView_ has to stay a member: the field's link is weak, and without another owner
    // the picker would vanish.
    field->picker = dueDateInputView_;
    dueDateTextField_ = field;
    dueDateTextField_->setPlaceholder(kDueDatePlaceholder);
    dueDateTextField_->setFont(platform::Font::systemFont(14));
    dueDateTextField_->setTextColor(kComposeTextColor);
    // Only this field gets the delegate. The delegate refuses every typed change, so setting it on
    // the title field too would make the title impossible to enter.
    dueDateTextField_->setDelegate(std::dynamic_pointer_cast<platform::TextFieldDelegate>(screen()));
    dueDateTextField_->setAccessibilityIdentifier("KVDComposeTaskDueDate");
    scrollView_->addSubview(dueDateTextField_);

    auto bar = std::make_shared<platform::View>(platform::Rect(0, 0, width, 44));
    bar->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    bar->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    // The action receives the controller as an argument instead of capturing it, so the stored
    // handler holds no strong pointer.
    auto barButton = [&](const char* title, double x, unsigned mask, std::function<void(KVDComposeTaskViewController&)> action) {
        auto b = std::make_shared<platform::Button>(platform::Rect(x, 0, 80, 44));
        b->setAutoresizingMask(mask);
        b->setTitle(title);
        b->setTitleColor(kComposeGreen);
        b->addTarget(platform::ControlEvent::TouchUpInside, [screen, action](platform::Control&) {
            if (auto self = screen())
                action(*self);
        });
        bar->addSubview(b);
    };
    barButton(kDiscardDateTitle, 0, platform::Autoresizing::FlexibleRightMargin,
              [](KVDComposeTaskViewController& self) { self.discardDatePicker(); });
    barButton(kSaveDateTitle, width - 80, platform::Autoresizing::FlexibleLeftMargin,
              [](KVDComposeTaskViewController& self) { self.saveDatePicker(); });
    dueDateInputView_->addSubview(bar);

    rowTitle("优先级", 164);
    // Three buttons with gaps of 8 between them and 12 at the right: a width of 320 gives 70 each,
    // at 82, 160 and 238, ending at 308.
    const double buttonWidth = (width - 82 - 12 - 16) / 3;
    // The index is more than a position: it selects the title and the colour and is the priority
    // value given to the composition.
    for (std::size_t code = 0; code < priorityButtons_.size(); ++code) {
        auto b = std::make_shared<platform::Button>(platform::Rect(82 + double(code) * (buttonWidth + 8), 172, buttonWidth, 28));
        b->setTitle(kPriorityTitles[code]);
        b->titleLabel()->setFont(platform::Font::systemFont(13));
        b->setTitleColor(kComposeHintColor);
        b->setTitleColor(platform::Color::whiteColor(), platform::ControlState::Selected);
        b->setCornerRadius(14);
        b->setBorderWidth(1);
        b->setBorderColor(platform::Color::rgb(221, 221, 221));
        b->addTarget(platform::ControlEvent::TouchUpInside, [screen, code](platform::Control&) {
            if (auto self = screen())
                self->priorityLevelChangedWithButton(code);
        });
        scrollView_->addSubview(b);
        priorityButtons_[code] = b;
    }
    // layoutForm uses this member without a null check, so it has to be set before the call below.
    addButton_ = add;
    // Needs the buttons in place to mark the first one. It also writes priority 0 to the
    // composition, replacing a choice made before the view loaded.
    priorityLevelChangedWithButton(0);
    showPrincipals();
    layoutForm();
}

void KVDComposeTaskViewController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    layoutForm();
}

void KVDComposeTaskViewController::layoutForm()
{
    auto root = view();
    // A layout pass can come before the rows exist. Since viewDidLoad builds them all in one go,
    // the scroll view stands for the rest.
    if (!root || !scrollView_)
        return;
    // The owner sizes the form after it loaded (a column is narrower than
    // the screen), so the rows follow the width here.
    const double width = root->bounds().width();
    scrollView_->setFrame(root->bounds());
    scrollView_->setContentSize({ width, kFormHeight });
    titleField_->setFrame({ 12, 8, width - 24, 44 });
    // In a form narrower than 138 the difference would be negative; the label then shrinks to
    // nothing.
    principalsLabel_->setFrame({ 82, 60, std::max(0.0, width - 82 - 56), 44 });
    addButton_->setFrame({ width - 52, 64, 36, 36 });
    dueDateTextField_->setFrame({ 82, 112, std::max(0.0, width - 94), 44 });
    // The same split as at loading, for the current width: a column 260 wide gives (260 - 110) / 3
    // = 50 for each button.
    const double buttonWidth = std::max(0.0, (width - 82 - 12 - 16) / 3);
    for (std::size_t code = 0; code < priorityButtons_.size(); ++code)
        priorityButtons_[code]->setFrame({ 82 + double(code) * (buttonWidth + 8), 172, buttonWidth, 28 });
}

void KVDComposeTaskViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    // The keyboard or the date picker would otherwise stay up after the form has left.
    if (titleField_)
        titleField_->resignFirstResponder();
    if (dueDateTextField_)
        dueDateTextField_->resignFirstResponder();
}

void KVDComposeTaskViewController::priorityLevelChangedWithButton(std::size_t code)
{
    if (code >= priorityButtons_.size())
        return;
    // Indexed by the same code as the buttons, so a further priority needs a colour here as well.
    static const platform::Color kPriorityColors[3] = { kComposeGreen, platform::Color::rgb(255, 165, 0),
                                                        platform::Color::rgb(250, 79, 79) };
    for (std::size_t i = 0; i < priorityButtons_.size(); ++i) {
        // Before the view has loaded the slots are empty; the choice is still recorded below.
        if (!priorityButtons_[i])
            continue;
        const bool chosen = i == code;
        priorityButtons_[i]->setSelected(chosen);
        priorityButtons_[i]->setBackgroundColor(chosen ? kPriorityColors[i] : platform::Color::whiteColor());
        priorityButtons_[i]->setBorderColor(chosen ? kPriorityColors[i] : platform::Color::rgb(221, 221, 221));
    }
    // Recorded after the buttons were redrawn, so the composition and the highlighted button agree
    // when this returns.
    composition_.setPriority(code);
}

bool KVDComposeTaskViewController::textFieldShouldBeginEditing(platform::TextField& field)
{
    // Compared by address, so another field using this delegate could open without touching the
    // due date.
    if (&field == dueDateTextField_.get())
        datePickerFieldTapped();
    return true;
}

bool KVDComposeTaskViewController::textFieldShouldChangeCharacters(platform::TextField&, platform::TextRange, const std::string&)
{
    // Typing and pasting are both refused; the field's text comes from the picker through setText.
    return false;
}

void KVDComposeTaskViewController::datePickerFieldTapped()
{
    // Opening the picker without a due date records the current time at once, so closing it
    // without turning a wheel still leaves a due date. One chosen earlier is left alone when the
    // picker is opened again.
    if (!composition_.hasDueDate())
        updateDueDateWithDate(platform::RunLoop::main().now());
}

void KVDComposeTaskViewController::dueDatePickerPicked()
{
    if (dueDatePicker_)
        updateDueDateWithDate(dueDatePicker_->date());
}

void KVDComposeTaskViewController::saveDatePicker()
{
    // Nothing is left to store here, because every turn of the picker was applied as it happened.
    // Saving just closes the picker.
    if (dueDateTextField_)
        dueDateTextField_->resignFirstResponder();
}

void KVDComposeTaskViewController::discardDatePicker()
{
    // Closes the picker first and then drops the date from the composition and the field, so that
    // the placeholder shows again.
    saveDatePicker();
    composition_.discardDueDate();
    if (dueDateTextField_)
        dueDateTextField_->setText("");
}

void KVDComposeTaskViewController::updateDueDateWithDate(double secondsSince1970)
{
    composition_.updateDueDateWithDate(secondsSince1970);
    if (dueDatePicker_ && dueDateTextField_)
        dueDateTextField_->setText(KVDTaskComposition::dueDateFieldText(dueDatePicker_->date()));
}

void KVDComposeTaskViewController::choosePrincipals()
{
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    // The current principals go along as the starting selection, and the answer replaces the whole
    // list instead of adding to it. The chooser may outlast this form, so its block holds only a
    // weak pointer.
    KVDSelectMemberManager::selectMemberForTaskWithProject(project_, parentTaskId_, taskComposing()->principalUsers(),
        [weak](const Contact::List& picked) {
            auto self = std::dynamic_pointer_cast<KVDComposeTaskViewController>(weak.lock());
            if (!self)
                return;
            self->taskComposing()->setPrincipalUsers(picked);
            self->showPrincipals();
        });
}

void KVDComposeTaskViewController::showPrincipals()
{
    if (!principalsLabel_)
        return;
    std::string names;
    for (const auto& contact : taskComposing()->principalUsers()) {
        if (!contact)
            continue;
        // The separator goes in only once something precedes it, so a skipped null leaves no gap:
        // A, null, B reads A、B. An empty list clears the label.
        if (!names.empty())
            names += "、";
        names += contact->displayName();
    }
    principalsLabel_->setText(names);
}

void KVDComposeTaskViewController::sendIfPossibleAndDo(Done done)
{
    // A call during a running send returns without calling its block; the first call's block still
    // gets the answer.
    if (sending_)
        return;
    const std::string text = titleField_ ? titleField_->text() : std::string();
    // Checked before any state changes, so done(false) arrives inside this call and the form can
    // be sent again straight away. The check only decides whether to go on: the text is passed to
    // send as it was typed.
    if (!KVDTaskComposition::titleToSend(text)) {
        AlertBox::showMessage(KVDTaskComposition::kTitleRequired, 1);
        if (done)
            done(false, nullptr);
        return;
    }
    // Set before the request starts; set afterwards, it would overwrite the reset made by a reply
    // that comes at once, and the form would never send again.
    sending_ = true;
    showHudInView(view());
    // A strong pointer on purpose: the form and its composition have to last until the reply, even
    // if the embedding screen closes first.
    auto self = std::static_pointer_cast<KVDComposeTaskViewController>(sharedFromThis());
    composition_.send(text, project_ ? project_->objectId() : std::string(), parentBoardId_, parentTaskId_,
        [self, done](const std::optional<std::string>& message, std::shared_ptr<QRBTask> task) {
            // Cleared before the block runs, so that the block may start another send.
            self->sending_ = false;
            hideHudInView(self->view());
            // A message means failure. The fields are left as they are for another try, and the
            // block gets no task.
            if (message) {
                AlertBox::showMessage(*message, 1);
                if (done)
                    done(false, nullptr);
                return;
            }
            showOkHud(KVDTaskComposition::kSentText);
            if (done)
                done(true, task);
        });
}

void KVDComposeTaskViewController::cancelIfPossibleAndDo(Done done)
{
    // Agrees at once, whatever has been entered, and does not stop a send already under way; its
    // reply still arrives later.
    if (done)
        done(true, nullptr);
}
