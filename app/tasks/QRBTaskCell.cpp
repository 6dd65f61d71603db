/*
 * Fills, places and measures the card row of a task. setTask hides the optional parts, lets three
 * helpers fill and show what the task has, and asks for layout; the title itself is set later, in
 * layoutSubviews, which then hangs the info line and the avatars below it. The static height
 * functions never fill a row: they measure the title with the same titleHeight the layout uses, so
 * a row and its height agree only if both get the same width and style option. The picture cache,
 * the template row and its counter are shared by the whole process and have no lock.
 */
#include "tasks/QRBTaskCell.h"

#include <cmath>
#include <map>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/QZLinearLayoutHelper.h"
#include "contacts/MLSCircleRemoteImageButtonContactBook.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "tasks/QRBCenterAlignedTextAttachment.h"
#include "tasks/QRBTask.h"
#include "tasks/TaskRules.h"

namespace {

constexpr platform::Color kFinishedGrey = platform::Color::rgb(153, 153, 153);
constexpr platform::Color kOverdueRed = platform::Color::rgb(250, 79, 79);
constexpr platform::Color kProjectGreen = platform::Color::rgb(26, 179, 148);
constexpr double kTitleFontSize = 15;
constexpr double kSideMargin = 14;
constexpr double kItemSpacing = 17;
constexpr double kAvatarSpacing = 3;
std::size_t templateLayoutCount = 0;

// The row's fixed pictures, read from the bundle once: lists and boards make
// a row for every task in sight.
std::shared_ptr<platform::Image> taskRowImage(const std::string& name)
{
    // Whatever bundleImage returns is kept for the life of the process, a null pointer included,
    // so a name is looked up in the bundle once.
    static std::map<std::string, std::shared_ptr<platform::Image>> loaded;
    auto it = loaded.find(name);
    if (it == loaded.end())
        it = loaded.emplace(name, bundleImage(name)).first;
    return it->second;
}

// An item of the other-info line: a 12-point picture and its label.
std::shared_ptr<platform::View> infoItem(const std::string& image, std::shared_ptr<platform::ImageView>* picture,
                                         std::shared_ptr<platform::Label>& label)
{
    // The widths 40 and 20 are placeholders until layoutOtherInfo fits them to the text. The label
    // comes back through the reference; the picture only if the caller passes a pointer for it, as
    // the deadline item does to swap its icon later.
    auto item = std::make_shared<platform::View>(platform::Rect(0, 0, 40, QRBTaskCell::kOtherInfoHeight));
    auto icon = std::make_shared<platform::ImageView>(taskRowImage(image));
    // A top of 2 centres the 12-point icon in the 16-point line, and the label at 16 leaves a gap
    // of 4.
    icon->setFrame({ 0, 2, 12, 12 });
    item->addSubview(icon);
    if (picture)
        *picture = icon;
    label = std::make_shared<platform::Label>(platform::Rect(16, 0, 20, QRBTaskCell::kOtherInfoHeight));
    label->setFont(platform::Font::systemFont(12));
    label->setTextColor(kFinishedGrey);
    item->addSubview(label);
    return item;
}

} // namespace

QRBTaskCell::QRBTaskCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    setBackgroundColor(platform::Color::whiteColor());
    auto content = contentView();
    priorityBar_ = std::make_shared<platform::View>(platform::Rect(0, 0, 3, 60));
    content->addSubview(priorityBar_);
    taskContentLabel_ = std::make_shared<platform::Label>(platform::Rect(kSideMargin, kTitleTop, 292, 20));
    taskContentLabel_->setFont(platform::Font::systemFont(kTitleFontSize));
    taskContentLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    // The title may wrap over several lines, by words. titleHeight measures with the same font and
    // wrap mode, so change them together or rows get the wrong height.
    taskContentLabel_->setNumberOfLines(0);
    taskContentLabel_->setLineBreakMode(platform::LineBreakMode::WordWrap);
    content->addSubview(taskContentLabel_);

    otherInfoView_ = std::make_shared<platform::View>(platform::Rect(kSideMargin, 0, 200, kOtherInfoHeight));
    childTaskView_ = infoItem("proj_task_subtask.png", nullptr, taskRateLabel_);
    fileListView_ = infoItem("proj_task_file.png", nullptr, fileNumbersLabel_);
    deadlineView_ = infoItem("proj_task_deadline_normal.png", &deadlineImageView_, timeLabel_);
    for (const auto& item : { childTaskView_, fileListView_, deadlineView_ })
        otherInfoView_->addSubview(item);
    content->addSubview(otherInfoView_);

    userIconsView_ = std::make_shared<platform::View>(platform::Rect(0, 0, 80, kAvatarRowHeight));
    // All three avatars and the "more" picture are made up front; filling a row only shows or
    // hides them, so reuse creates no views.
    for (auto& icon : userIcons_) {
        icon = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(0, 0, kAvatarRowHeight, kAvatarRowHeight));
        userIconsView_->addSubview(icon);
    }
    userIconMore_ = std::make_shared<platform::ImageView>(taskRowImage("project_task_user_more.png"));
    userIconMore_->setFrame({ 0, 0, kAvatarRowHeight, kAvatarRowHeight });
    userIconsView_->addSubview(userIconMore_);
    content->addSubview(userIconsView_);
    reset();
}

// Hides every part that the fill helpers may show. They leave out what a task lacks without hiding
// it, so skipping this would leave the former task's items on a reused row. Texts, the bar's
// colour and task_ are not touched.
void QRBTaskCell::reset()
{
    userIconsView_->setHidden(true);
    otherInfoView_->setHidden(true);
    for (const auto& item : { childTaskView_, fileListView_, deadlineView_ })
        item->setHidden(true);
    for (const auto& icon : userIcons_)
        icon->setHidden(true);
    userIconMore_->setHidden(true);
    setAlpha(1);
    contentView()->setAlpha(1);
}

void QRBTaskCell::prepareForReuse()
{
    platform::TableViewCell::prepareForReuse();
    reset();
}

// A null task is ignored and the row keeps the one it had. reset has to run before the helpers,
// since it would hide what they show. The title waits for the layout pass, because its height
// depends on the row's width.
void QRBTaskCell::setTask(const std::shared_ptr<QRBTask>& task)
{
    if (!task)
        return;
    task_ = task;
    reset();
    layoutOtherInfo();
    layoutUserIcons();
    layoutOtherOtherInfo();
    setNeedsLayout();
}

void QRBTaskCell::setObject(const std::shared_ptr<QRBModel>& object)
{
    // An object that is null or not a task leaves the row as it is.
    if (auto task = std::dynamic_pointer_cast<QRBTask>(object))
        setTask(task);
}

std::shared_ptr<QRBModel> QRBTaskCell::object() const
{
    return task_;
}

void QRBTaskCell::setHighlighted(bool highlighted, bool animated)
{
    platform::TableViewCell::setHighlighted(highlighted, animated);
    // Set again after the base class has run, so the bar keeps its priority colour whatever
    // highlighting does to the backgrounds inside the row.
    priorityBar_->setBackgroundColor(colorForPriority(task_ ? task_->priority() : kUnsetInteger));
}

// styleOption is a set of bits: 2 strikes finished titles, 4 marks project tasks, 6 does both. For
// a finished project task, option 2 gives a grey struck title without the picture, and option 4
// gives the picture before a dark, unstruck title. Either effect sets decorated, which tells
// layoutContent that plain text will not do.
platform::AttributedString QRBTaskCell::titleText(const QRBTask* task, unsigned styleOption, bool& decorated)
{
    const std::string text = task ? task->taskName() : std::string();
    const bool struck = (styleOption & kStyleStrikeFinished) && task && task->status() == QRBTask::kStatusCompleted;
    const bool marked = (styleOption & kStyleMarkProject) && task && isProjectTask(*task);
    decorated = struck || marked;
    platform::TextAttributes attributes;
    attributes.font = platform::Font::systemFont(kTitleFontSize);
    attributes.color = struck ? kFinishedGrey : platform::Color::rgb(51, 51, 51);
    attributes.strikethrough = struck;
    platform::AttributedString title;
    if (marked) {
        title.append(attributedStringWithImage(taskRowImage("project_distinct_icon.png")));
        title.append(" ", attributes);
    }
    title.append(text, attributes);
    return title;
}

double QRBTaskCell::titleHeight(const QRBTask* task, unsigned styleOption, double width)
{
    const bool marked = (styleOption & kStyleMarkProject) && task && isProjectTask(*task);
    // The picture and the space after it take width and can push the title onto another line, so a
    // marked title is measured in its attributed form. Heights are rounded up so that a fraction
    // of a point does not clip the last line.
    if (marked) {
        bool decorated = false;
        return std::ceil(platform::measureAttributed(titleText(task, styleOption, decorated), width).height);
    }
    // Strike-through and colour take no room: the plain text measures the same.
    const std::string& text = task ? task->taskName() : std::string();
    if (text.empty())
        return 0;
    return std::ceil(platform::measureText(text, platform::Font::systemFont(kTitleFontSize), width, 0,
                                           platform::LineBreakMode::WordWrap).height);
}

void QRBTaskCell::layoutContent()
{
    bool decorated = false;
    auto title = titleText(task_.get(), styleOption_, decorated);
    if (decorated) {
        taskContentLabel_->setAttributedText(std::move(title));
    } else {
        // The attributed text is cleared before the plain text is set, so that a struck or marked
        // title from an earlier task does not linger.
        taskContentLabel_->setAttributedText(std::nullopt);
        taskContentLabel_->setText(task_ ? task_->taskName() : std::string());
    }
    // A 320-point row leaves 320 - 28 = 292 points for the title; a row narrower than its margins
    // gives 0 instead of a negative width.
    const double width = std::max(0.0, bounds().width() - 2 * kSideMargin);
    taskContentLabel_->setFrame({ kSideMargin, kTitleTop, width, titleHeight(task_.get(), styleOption_, width) });
}

void QRBTaskCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    layoutContent();
    // The title must be framed first, as both lines start 10 points under its bottom edge. Their
    // widths were set while filling, and only their positions change here: avatars 51 points wide
    // in a 320-point row start at 320 - 14 - 51 = 255.
    const double below = taskContentLabel_->frame().maxY() + 10;
    auto avatars = userIconsView_->frame();
    userIconsView_->setFrame({ bounds().width() - kSideMargin - avatars.width(), below, avatars.width(), kAvatarRowHeight });
    auto info = otherInfoView_->frame();
    otherInfoView_->setFrame({ kSideMargin, below, info.width(), kOtherInfoHeight });
    priorityBar_->setFrame({ 0, 0, 3, bounds().height() });
}

void QRBTaskCell::layoutOtherInfo()
{
    if (!task_ || !shouldShowOtherInfo(*task_))
        return;
    otherInfoView_->setHidden(false);
    const std::size_t subtasks = task_->subTasks() ? task_->subTasks()->size() : 0;
    // An unset count is shown as 0, so a task with three sub-tasks and no count reads "0/3".
    const std::uint64_t done = isUnsetInteger(task_->completedSubtasksCount()) ? 0 : task_->completedSubtasksCount();
    taskRateLabel_->setText(std::to_string(done) + "/" + std::to_string(subtasks));
    // Accessories and images are counted together: two of one and three of the other show 5.
    const std::size_t files = (task_->accessorys() ? task_->accessorys()->size() : 0) + task_->images().size();
    fileNumbersLabel_->setText(std::to_string(files));
    timeLabel_->setText(formatedDateStringStyle3(task_->dueDate()));
    std::vector<std::shared_ptr<platform::View>> shown;
    // The three conditions cover the same data as shouldShowOtherInfo; keep them in step, or the
    // line may be shown empty or left out.
    for (const auto& [item, label, show] : { std::tuple { childTaskView_, taskRateLabel_, subtasks > 0 },
                                             std::tuple { fileListView_, fileNumbersLabel_, files > 0 },
                                             std::tuple { deadlineView_, timeLabel_, !task_->dueDate().empty() } }) {
        // The 1000-point limit lets the label report its natural width. A text 20 points wide
        // gives a label from 16 to 36 in an item of 52, which leaves 16 blank points before the
        // item spacing is added.
        const auto fits = label->sizeThatFits({ 1000, kOtherInfoHeight });
        label->setFrame({ 16, 0, fits.width, kOtherInfoHeight });
        item->setFrame({ 0, 0, fits.width + 32, kOtherInfoHeight });
        item->setHidden(!show);
        if (show)
            shown.push_back(item);
    }
    QZLinearLayoutHelper::layoutViews(shown, QZLinearLayoutHelper::kHorizontal, kItemSpacing);
    const double right = shown.empty() ? 0 : shown.back()->frame().maxX();
    otherInfoView_->setFrame({ kSideMargin, otherInfoView_->frame().y(), right, kOtherInfoHeight });
}

void QRBTaskCell::layoutUserIcons()
{
    if (!task_)
        return;
    std::vector<std::shared_ptr<platform::View>> shown;
    const auto& principals = task_->principalUsers();
    for (std::size_t i = 0; i < principals.size(); ++i) {
        // Keeps the index within the three avatars. Three principals show three avatars; with four
        // or more, the "more" picture follows the third and the loop ends.
        if (i == userIcons_.size()) {
            userIconMore_->setHidden(false);
            shown.push_back(userIconMore_);
            break;
        }
        qrb::qrb_setContact(*userIcons_[i], principals[i]);
        userIcons_[i]->setHidden(false);
        shown.push_back(userIcons_[i]);
    }
    if (shown.empty()) {
        userIconsView_->setHidden(true);
        return;
    }
    for (auto& view : shown)
        view->setFrame({ 0, 0, kAvatarRowHeight, kAvatarRowHeight });
    QZLinearLayoutHelper::layoutViews(shown, QZLinearLayoutHelper::kHorizontal, kAvatarSpacing);
    userIconsView_->setHidden(false);
    auto frame = userIconsView_->frame();
    // The right edge of the last view becomes the container's width, from which layoutSubviews
    // aligns the avatars to the right.
    userIconsView_->setFrame({ frame.x(), frame.y(), shown.back()->frame().maxX(), kAvatarRowHeight });
}

void QRBTaskCell::layoutOtherOtherInfo()
{
    if (!task_)
        return;
    priorityBar_->setBackgroundColor(colorForPriority(task_->priority()));
    // Seconds are turned into the milliseconds that overDue is given. The comparison is made when
    // the task is set, so a row on screen does not turn red by itself when the time passes.
    const auto nowMs = static_cast<std::int64_t>(platform::RunLoop::main().now() * 1000);
    // A finished task stays grey however old its due date. Colour and icon are set in both cases,
    // which also clears the red of an earlier task.
    const bool late = !task_->dueDate().empty() && overDue(*task_, nowMs) && task_->status() != QRBTask::kStatusCompleted;
    timeLabel_->setTextColor(late ? kOverdueRed : kFinishedGrey);
    deadlineImageView_->setImage(taskRowImage(late ? "proj_task_deadline_red.png" : "proj_task_deadline_normal.png"));
}

// --- Class side ---

bool QRBTaskCell::shouldShowOtherInfo(const QRBTask& task)
{
    // The sub-task and accessory lists may be null, which counts as empty.
    const bool subtasks = task.subTasks() && !task.subTasks()->empty();
    const bool files = task.accessorys() && !task.accessorys()->empty();
    return subtasks || files || !task.images().empty() || !task.dueDate().empty();
}

bool QRBTaskCell::shouldShowUserIcons(const QRBTask& task)
{
    return !task.principalUsers().empty();
}

platform::Color QRBTaskCell::colorForPriority(std::uint64_t priority)
{
    if (priority == QRBTask::kPriorityVeryUrgent)
        return platform::Color::rgb(255, 113, 60);
    if (priority == QRBTask::kPriorityUrgent)
        return platform::Color::rgb(252, 196, 52);
    // Other priorities get a clear colour: the bar stays in place but is not seen.
    return platform::Color::clear();
}

platform::AttributedString QRBTaskCell::attributedStringWithImage(const std::shared_ptr<const platform::Image>& image)
{
    platform::AttributedString text;
    QRBCenterAlignedTextAttachment(image).appendTo(text);
    return text;
}

QRBTaskCell& QRBTaskCell::staticCell()
{
    // Built on first use, so no views are created at program start.
    static const std::shared_ptr<QRBTaskCell> cell = std::make_shared<QRBTaskCell>();
    return *cell;
}

std::size_t QRBTaskCell::templateLayouts()
{
    return templateLayoutCount;
}

double QRBTaskCell::heightForTask(const std::shared_ptr<QRBTask>& task)
{
    return heightForTask(task, platform::MainScreen::bounds().width());
}

double QRBTaskCell::heightForTask(const std::shared_ptr<QRBTask>& task, double cellWidth)
{
    // Assumes a row with the default style. Rows that also mark project tasks need the overload
    // with the style option, or a title that wraps because of the mark gets too little height.
    return heightForTask(task, cellWidth, kStyleStrikeFinished);
}

double QRBTaskCell::heightForTask(const std::shared_ptr<QRBTask>& task, double cellWidth, unsigned styleOption)
{
    if (!task)
        return 0;
    auto& cell = staticCell();
    // Only a new width lays the template out; its height of 100 plays no part in the result.
    if (cell.bounds().width() != cellWidth) {
        cell.setFrame({ 0, 0, cellWidth, 100 });
        cell.layoutIfNeeded();
        ++templateLayoutCount;
    }
    // The title's height alone decides: the template's labels are not filled.
    const double h = titleHeight(task.get(), styleOption, std::max(0.0, cell.bounds().width() - 2 * kSideMargin));
    // Avatars are tested first because they share a line with the info items and are taller, 24
    // against 16. The 20 is the 10 points above the title plus 10 below that line. With a title 18
    // points high, avatars give 18 + 10 + 24 + 20 = 72, info alone 64, and neither 50.
    if (shouldShowUserIcons(*task))
        return h + 10 + kAvatarRowHeight + 20;
    if (shouldShowOtherInfo(*task))
        return h + 10 + kOtherInfoHeight + 20;
    return h + 10 + 22;
}

double QRBTaskCell::heightForObject(const std::shared_ptr<QRBModel>& object)
{
    // Null or an object of another type fails the cast and gets height 0.
    return heightForTask(std::dynamic_pointer_cast<QRBTask>(object));
}

double QRBTaskCell::heightForObject(const std::shared_ptr<QRBModel>& object, double width)
{
    return heightForTask(std::dynamic_pointer_cast<QRBTask>(object), width);
}
