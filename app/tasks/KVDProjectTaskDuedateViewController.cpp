/*
 * Lets the user turn a wheel to a moment and stores it, or an empty due date, in a copy of the
 * task. Each turn of the wheel runs dateChange, which puts the moment into words in the title.
 * saveClick and clearClick differ in the due date they set and meet in updateTask, which sends the
 * copy, takes over the saved task and closes the screen. The task has to be set before the view
 * loads, because setTask only stores the pointer and does not move the wheel.
 */
#include "tasks/KVDProjectTaskDuedateViewController.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "tasks/QRBTask.h"
#include "tasks/TaskEditing.h"

KVDProjectTaskDuedateViewController::KVDProjectTaskDuedateViewController()
    : KVDShareColorViewController("KVDProjectTaskDuedateViewController")
{
}

void KVDProjectTaskDuedateViewController::viewDidLoad()
{
    KVDShareColorViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    const double width = root->bounds().width();

    dateTitleLabel_ = std::make_shared<platform::Label>(platform::Rect(0, 20, width, 30));
    dateTitleLabel_->setTextAlignment(platform::TextAlignment::Center);
    dateTitleLabel_->setFont(platform::Font::systemFont(18));
    dateTitleLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    dateTitleLabel_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    root->addSubview(dateTitleLabel_);

    dueDatePicker_ = std::make_shared<platform::DatePicker>(platform::Rect(0, 60, width, 216));
    dueDatePicker_->setMode(platform::DatePickerMode::DateAndTime);
    dueDatePicker_->setBackgroundColor(platform::Color::whiteColor());
    dueDatePicker_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    // Now is the fallback: it stays on the wheel when there is no task or its due date yields no
    // moment.
    dueDatePicker_->setDate(platform::RunLoop::main().now());
    if (task_)
        if (auto moment = taskediting::momentOfDueDate(task_->dueDate()))
            dueDatePicker_->setDate(*moment);
    dueDatePicker_->setMinuteInterval(taskediting::kDueDateMinuteInterval);
    // The screen holds the wheel and the buttons, and they hold these handlers; a strong pointer
    // in a handler would close that ring and keep the screen alive.
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    auto screen = [weak] { return std::dynamic_pointer_cast<KVDProjectTaskDuedateViewController>(weak.lock()); };
    dueDatePicker_->onValueChanged = [screen](platform::DatePicker&) {
        if (auto self = screen())
            self->dateChange();
    };
    root->addSubview(dueDatePicker_);

    // Both buttons share a height of 44, so the one at 300 ends at 344 and the one at 354 follows
    // after a gap of 10.
    auto button = [&](const char* title, double y, platform::Color background, platform::Color text) {
        auto b = std::make_shared<platform::Button>(platform::Rect(14, y, width - 28, 44));
        b->setTitle(title);
        b->setTitleColor(text);
        b->setBackgroundColor(background);
        b->setCornerRadius(4);
        b->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
        root->addSubview(b);
        return b;
    };
    auto save = button(kSaveTitle, 300, paintsGreen() ? platform::Color::rgb(26, 179, 148) : platform::Color::rgb(40, 136, 229),
        platform::Color::whiteColor());
    save->addTarget(platform::ControlEvent::TouchUpInside, [screen](platform::Control&) {
        if (auto self = screen())
            self->saveClick();
    });
    auto clear = button(kClearTitle, 354, platform::Color::whiteColor(), platform::Color::rgb(250, 79, 79));
    clear->addTarget(platform::ControlEvent::TouchUpInside, [screen](platform::Control&) {
        if (auto self = screen())
            self->clearClick();
    });
    // The start date was set before the change handler was attached, so the title gets its first
    // text here.
    updateTitleLabel(dueDatePicker_->date());
}

void KVDProjectTaskDuedateViewController::dateChange()
{
    // The method is public and can run before viewDidLoad has made the wheel.
    if (dueDatePicker_)
        updateTitleLabel(dueDatePicker_->date());
}

void KVDProjectTaskDuedateViewController::updateTitleLabel(double seconds)
{
    if (dateTitleLabel_)
        dateTitleLabel_->setText(taskediting::dueDateTitle(seconds));
}

void KVDProjectTaskDuedateViewController::saveClick()
{
    if (!task_ || !dueDatePicker_)
        return;
    auto edited = task_->copy();
    // The wheel can still stand on the unrounded start moment, so the date is rounded before it is
    // stored.
    edited->setDueDate(taskediting::dueDateValue(taskediting::roundedToMinuteInterval(dueDatePicker_->date())));
    updateTask(edited);
}

void KVDProjectTaskDuedateViewController::clearClick()
{
    if (!task_)
        return;
    // The wheel plays no part in clearing, so a task alone is enough here.
    auto edited = task_->copy();
    edited->setDueDate({});
    updateTask(edited);
}

void KVDProjectTaskDuedateViewController::updateTask(const std::shared_ptr<QRBTask>& edited)
{
    // The screen stays alive until its save has answered.
    auto self = std::static_pointer_cast<KVDProjectTaskDuedateViewController>(sharedFromThis());
    taskediting::saveEditedTask(edited, view(), [self](const std::shared_ptr<QRBTask>& saved) {
        self->setTask(saved);
        popOrDismissTop(true);
    });
}
