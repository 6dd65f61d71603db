/*
 * Fills and lays out the compact row of fixed height. setTask stores the task and updateCell turns
 * it into the ball, the title and the info line, and also picks the two top distances that
 * layoutSubviews later reads. Those distances carry the choice between a one-line and a two-line
 * row from filling to layout, so a change to them shows only after a layout pass.
 */
#include "tasks/QRBTaskCellStyle1.h"

#include <map>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/StringDateDisplay.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tasks/QRBTask.h"
#include "tasks/TaskRules.h"

namespace {

constexpr platform::Color kGrey = platform::Color::rgb(153, 153, 153);
constexpr platform::Color kDark = platform::Color::rgb(102, 102, 102);
constexpr platform::Color kRed = platform::Color::rgb(250, 79, 79);
constexpr const char* kBallGray = "project_task_level_ball_gray.png";

} // namespace

QRBTaskCellStyle1::QRBTaskCellStyle1()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    setBackgroundColor(platform::Color::whiteColor());
    auto content = contentView();
    taskLevelImageView_ = std::make_shared<platform::ImageView>(platform::Rect(14, levelTop_, 12, 12));
    content->addSubview(taskLevelImageView_);
    taskNameLabel_ = std::make_shared<platform::Label>(platform::Rect(35, nameTop_, 270, 22));
    taskNameLabel_->setFont(platform::Font::systemFont(16));
    taskNameLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    content->addSubview(taskNameLabel_);
    taskInfoLabel_ = std::make_shared<platform::Label>(platform::Rect(35, 37, 270, 17));
    taskInfoLabel_->setFont(platform::Font::systemFont(12));
    content->addSubview(taskInfoLabel_);
    setLevelImage(kBallGray);
}

void QRBTaskCellStyle1::setLevelImage(const std::string& name)
{
    // Rows are made and refilled for every task in sight, and finding a
    // picture in the bundle asks the file system each time: the three balls
    // are read once.
    static std::map<std::string, std::shared_ptr<platform::Image>> balls;
    // Refilling with the same priority stops here. The second test lets the call go on while the
    // view still has no picture.
    if (name == levelImageName_ && taskLevelImageView_->image())
        return;
    levelImageName_ = name;
    auto it = balls.find(name);
    if (it == balls.end())
        it = balls.emplace(name, bundleImage(name)).first;
    taskLevelImageView_->setImage(it->second);
}

void QRBTaskCellStyle1::setTask(const std::shared_ptr<QRBTask>& task)
{
    // A null task is stored too, but updateCell then returns at once and the labels keep their
    // former content.
    task_ = task;
    updateCell();
}

void QRBTaskCellStyle1::updateCell()
{
    if (!task_)
        return;
    const auto priority = task_->priority();
    setLevelImage(priority == QRBTask::kPriorityVeryUrgent ? "project_task_level_ball_red.png"
                  : priority == QRBTask::kPriorityUrgent   ? "project_task_level_ball_yellow.png"
                                                           : kBallGray);
    // The title's colour and strike-through are set again on each fill, so a task that is no
    // longer finished loses both.
    const bool finished = task_->status() == QRBTask::kStatusCompleted;
    platform::TextAttributes title;
    title.font = platform::Font::systemFont(16);
    title.color = finished ? kGrey : platform::Color::rgb(51, 51, 51);
    title.strikethrough = finished;
    taskNameLabel_->setAttributedText(platform::AttributedString(task_->taskName(), title));

    const bool dated = !task_->dueDate().empty();
    const bool inProject = isProjectTask(*task_);
    if (dated || inProject) {
        levelTop_ = 16;
        nameTop_ = 10;
        const auto nowMs = static_cast<std::int64_t>(platform::RunLoop::main().now() * 1000);
        platform::TextAttributes date;
        date.font = platform::Font::systemFont(12);
        // Finished is tested first, so a completed task has a grey date even when overdue;
        // otherwise red means overdue and dark grey the rest.
        date.color = finished ? kGrey : (dated && overDue(*task_, nowMs)) ? kRed : kDark;
        // The two blanks part the date from the project mark. Without a date the text starts empty
        // and the mark stands at the left edge.
        platform::AttributedString info(dated ? formatedDateStringStyle02(task_->dueDate()) + "  " : std::string(), date);
        if (inProject) {
            platform::TextAttributes mark = date;
            mark.color = kGrey;
            info.append(kProjectMark, mark);
        }
        taskInfoLabel_->setAttributedText(info);
        // Needed because an earlier task without date or project may have hidden the label.
        taskInfoLabel_->setHidden(false);
    } else {
        // With no info line the title moves to 22 to 44, close to the middle of the 67 points, and
        // the ball moves down by the same 12.
        levelTop_ = 28;
        nameTop_ = 22;
        taskInfoLabel_->setHidden(true);
    }
    setNeedsLayout();
}

void QRBTaskCellStyle1::prepareForReuse()
{
    // Puts back the two-line distances and an empty, visible info line, the state a new row starts
    // in. task_ is kept until the next setTask.
    platform::TableViewCell::prepareForReuse();
    setLevelImage(kBallGray);
    taskInfoLabel_->setAttributedText(std::nullopt);
    taskInfoLabel_->setText({});
    taskInfoLabel_->setHidden(false);
    taskNameLabel_->setAttributedText(std::nullopt);
    taskNameLabel_->setText({});
    levelTop_ = 16;
    nameTop_ = 10;
}

void QRBTaskCellStyle1::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const double width = bounds().width();
    taskLevelImageView_->setFrame({ 14, levelTop_, 12, 12 });
    taskNameLabel_->setFrame({ 35, nameTop_, std::max(0.0, width - 35 - 14), 22 });
    // The info line follows the title: 10 + 27 = 37, which is 5 points under the 22-point title.
    // In a 320-point row both labels are 320 - 35 - 14 = 271 wide, and never less than 0.
    taskInfoLabel_->setFrame({ 35, nameTop_ + 27, std::max(0.0, width - 35 - 14), 17 });
}
