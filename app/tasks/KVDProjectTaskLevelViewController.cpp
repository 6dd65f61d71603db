/*
 * Shows three priority rows with one checked and saves a copy of the task when a row is tapped.
 * Row index, mark index and priority code are the same number, so a tap on row 2 asks for code 2.
 * click stores the code, moves the mark and calls the virtual updateTask, the step a subclass can
 * replace. A task may be set before the view loads, when viewDidLoad applies its priority, or
 * after, when setTask moves the mark itself.
 */
#include "tasks/KVDProjectTaskLevelViewController.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tasks/QRBTask.h"
#include "tasks/TaskEditing.h"

namespace {

constexpr double kLevelRowHeight = 50;
// With a top of 15 and a height of 50 the rows start at 15, 65 and 115.
constexpr double kLevelRowsTop = 15;

} // namespace

KVDProjectTaskLevelViewController::KVDProjectTaskLevelViewController()
    : KVDShareColorViewController("KVDProjectTaskLevelViewController")
{
}

void KVDProjectTaskLevelViewController::setTask(std::shared_ptr<QRBTask> task)
{
    task_ = std::move(task);
    selectLevel(task_ ? task_->priority() : 0);
}

// Moves the mark and leaves priority_ alone unless the code is out of range, so click sets both. A
// level of 5 turns into normal in the marks and in priority_.
void KVDProjectTaskLevelViewController::selectLevel(std::uint64_t level)
{
    if (level > QRBTask::kPriorityVeryUrgent) {
        level = QRBTask::kPriorityNormal;
        priority_ = level;
    }
    // Before the view loads the three slots are null and are skipped; the last call in viewDidLoad
    // catches up.
    for (std::uint64_t i = 0; i < 3; ++i)
        if (selectImages_[i])
            selectImages_[i]->setHidden(i != level);
}

// Counts from 0, while the marks' accessibility identifiers count from 1: index 0 is
// "selectImage1". The result is null before the view loads and for an index outside 0 to 2.
std::shared_ptr<platform::ImageView> KVDProjectTaskLevelViewController::selectImage(int index) const
{
    return index >= 0 && index < 3 ? selectImages_[index] : nullptr;
}

void KVDProjectTaskLevelViewController::viewDidLoad()
{
    KVDShareColorViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    setTitle(kTitle);
    const double width = root->bounds().width();
    auto check = bundleImage(kCheckImage);
    if (check)
        check = check->templateImage();
    const char* names[] = { "普通", "紧急", "非常紧急" };
    for (int i = 0; i < 3; ++i) {
        auto row = std::make_shared<platform::Button>(
            platform::Rect(0, kLevelRowsTop + i * kLevelRowHeight, width, kLevelRowHeight));
        row->setBackgroundColor(platform::Color::whiteColor());
        row->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
        row->setAccessibilityIdentifier(std::string("level") + std::to_string(i));
        auto name = std::make_shared<platform::Label>(platform::Rect(14, 0, width - 60, kLevelRowHeight));
        name->setText(names[i]);
        name->setFont(platform::Font::systemFont(16));
        name->setTextColor(platform::Color::rgb(51, 51, 51));
        row->addSubview(name);
        auto mark = std::make_shared<platform::ImageView>(check);
        // At a width of 320 the mark starts at 286, and (50 - 20) / 2 = 15 centres it in the row.
        // The flexible left margin keeps it 14 from the right edge when the row widens.
        mark->setFrame({ width - 14 - 20, (kLevelRowHeight - 20) / 2, 20, 20 });
        mark->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin);
        mark->setAccessibilityIdentifier("selectImage" + std::to_string(i + 1));
        row->addSubview(mark);
        // The last row has no neighbour below it and gets no separator.
        if (i < 2) {
            auto line = std::make_shared<platform::View>(platform::Rect(14, kLevelRowHeight - 0.5, width - 14, 0.5));
            line->setBackgroundColor(platform::Color::rgb(230, 230, 230));
            line->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
            row->addSubview(line);
        }
        selectImages_[i] = mark;
        std::weak_ptr<platform::ViewController> weak = sharedFromThis();
        row->addTarget(platform::ControlEvent::TouchUpInside, [weak, i](platform::Control&) {
            auto self = std::dynamic_pointer_cast<KVDProjectTaskLevelViewController>(weak.lock());
            if (self)
                self->click(std::uint64_t(i));
        });
        root->addSubview(row);
    }
    // The marks exist only from here on, so an earlier setTask or setPriority shows now. A task's
    // own priority goes before the stored code.
    selectLevel(task_ ? task_->priority() : priority_);
}

void KVDProjectTaskLevelViewController::normalClick() { click(QRBTask::kPriorityNormal); }
void KVDProjectTaskLevelViewController::urgentClick() { click(QRBTask::kPriorityUrgent); }
void KVDProjectTaskLevelViewController::veryUrgentClick() { click(QRBTask::kPriorityVeryUrgent); }

void KVDProjectTaskLevelViewController::click(std::uint64_t level)
{
    // Has to be stored before updateTask, which takes the code from priority_ and not from an
    // argument.
    priority_ = level;
    selectLevel(level);
    updateTask();
}

void KVDProjectTaskLevelViewController::updateTask()
{
    if (!task_)
        return;
    // The opener shares the task_ pointer, so the new priority goes into a copy.
    auto copy = task_->copy();
    copy->setPriority(priority_);
    // The screen stays alive until its save has answered.
    auto self = std::static_pointer_cast<KVDProjectTaskLevelViewController>(sharedFromThis());
    taskediting::saveEditedTask(copy, view(), [self](const std::shared_ptr<QRBTask>& saved) {
        self->setTask(saved);
        popOrDismissTop(true);
    });
}
