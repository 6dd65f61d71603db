/*
 * Shows a task's description with its mentions, or an empty state, and lets those who may edit the
 * task change it in a separate editor screen. switchEdit opens a cached editor refilled with the
 * current text, and getTextViewControllerDidEnterText saves a changed copy of the task and takes
 * over the saved one on success. A task without description sets leavesWithEditor_, which makes
 * cancelling the editor remove this screen as well.
 */
#include "tasks/KVDProjectTaskDescriptionViewController.h"

#include <algorithm>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/CopyableLabel/OAWorkCopyableLabel.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabelAtScope.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "tasks/KVDProjectGetTextViewController.h"
#include "tasks/QRBTask.h"
#include "tasks/TaskEditing.h"
#include "tasks/TaskRules.h"

namespace {

constexpr const char* kNoDescriptionTitle = "暂无任务描述";
constexpr const char* kNoDescriptionContent = "描述能让大家更清楚任务内容";
constexpr const char* kNoDescriptionImage = "project_task_no_description.png";

// The stack without the screen, when the screen is its last.
void dropIfLast(platform::NavigationController& navigation, const platform::ViewController* screen)
{
    // Edits a copy of the stack and sets it back only if the screen was on top; otherwise the
    // navigation stays untouched.
    auto stack = navigation.viewControllers();
    if (stack.empty() || stack.back().get() != screen)
        return;
    stack.pop_back();
    navigation.setViewControllers(stack, false);
}

} // namespace

KVDProjectTaskDescriptionViewController::KVDProjectTaskDescriptionViewController()
    : KVDShareColorViewController("KVDProjectTaskDescriptionViewController")
{
}

// Draws nothing itself; viewDidLoad reads the task for the edit button and the text. A missing
// task counts as one without description.
void KVDProjectTaskDescriptionViewController::setTask(std::shared_ptr<QRBTask> task)
{
    task_ = std::move(task);
    leavesWithEditor_ = !task_ || task_->taskDesc().empty();
}

void KVDProjectTaskDescriptionViewController::viewDidLoad()
{
    KVDShareColorViewController::viewDidLoad();
    setTitle(kTitle);
    auto root = view();
    root->setBackgroundColor(platform::Color::rgb(242, 244, 247));
    // Decided once, when the view loads.
    if (task_ && canEdit(*task_, QZUser::currentUser().userId())) {
        std::weak_ptr<platform::ViewController> weak = sharedFromThis();
        navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(kEditTitle, platform::BarButtonItemStyle::Plain,
            [weak](platform::BarButtonItem&) {
                if (auto self = std::dynamic_pointer_cast<KVDProjectTaskDescriptionViewController>(weak.lock()))
                    self->switchEdit();
            }));
    }
    empty_ = taskscreens::makeEmptyState(*root, kNoDescriptionImage, kNoDescriptionTitle, kNoDescriptionContent);
    taskDescriptionLabel_ = std::make_shared<OAWorkCopyableLabel>();
    // The height is a placeholder that showDescription replaces with the measured one. The width
    // leaves 14 points on each side, so 375 gives 347.
    taskDescriptionLabel_->setFrame({ 14, 14, root->bounds().width() - 28, 0 });
    taskDescriptionLabel_->setNumberOfLines(0);
    taskDescriptionLabel_->setFont(platform::Font::systemFont(15));
    taskDescriptionLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    taskDescriptionLabel_->setDelegate(std::weak_ptr<MZEmojiLabelDelegate>(
        std::static_pointer_cast<KVDProjectTaskDescriptionViewController>(sharedFromThis())));
    root->addSubview(taskDescriptionLabel_);
    showDescription();
}

void KVDProjectTaskDescriptionViewController::viewWillAppear(bool animated)
{
    KVDShareColorViewController::viewWillAppear(animated);
    // Repeated at each appearance, so the right view shows on return from the editor too.
    updateHidden();
}

void KVDProjectTaskDescriptionViewController::showDescription()
{
    if (!taskDescriptionLabel_ || !task_)
        return;
    taskDescriptionLabel_->setText(task_->taskDesc());
    // Follows setText because the mentions are applied to the text already in the label.
    qrb_addAtScopeForContacts(*taskDescriptionLabel_, task_->atScopeInfo());
    const double width = view()->bounds().width() - 28;
    // The width is fixed and 100000 stands for no practical height limit, so the result is the
    // full height of the wrapped text.
    const auto fits = taskDescriptionLabel_->sizeThatFits({ width, 100000 });
    taskDescriptionLabel_->setFrame({ 14, 14, width, fits.height });
}

void KVDProjectTaskDescriptionViewController::updateHidden()
{
    const bool none = !task_ || task_->taskDesc().empty();
    empty_.setHidden(!none);
    if (taskDescriptionLabel_)
        taskDescriptionLabel_->setHidden(none);
}

// Creates the editor on first use and keeps it. Titles, limits and callbacks are set only then,
// while the lines after the block run on every call.
std::shared_ptr<KVDProjectGetTextViewController> KVDProjectTaskDescriptionViewController::getTextVC()
{
    if (!getTextVC_) {
        getTextVC_ = std::make_shared<KVDProjectGetTextViewController>();
        getTextVC_->setIsProject(task_ && isProjectTask(*task_));
        getTextVC_->setBackTitle("返回");
        getTextVC_->setNavTitle(kTitle);
        getTextVC_->setSendTitle("完成");
        getTextVC_->setHintText(kHint);
        getTextVC_->setMaxLength(kMaxLength);
        // Blank text is a valid answer: it removes the description, and the save callback handles
        // that case.
        getTextVC_->setCanBeBlank(true);
        getTextVC_->setDelegate(std::weak_ptr<QZGetTextViewControllerDelegate>(
            std::static_pointer_cast<KVDProjectTaskDescriptionViewController>(sharedFromThis())));
        std::weak_ptr<platform::ViewController> weak = sharedFromThis();
        getTextVC_->setCancelBlock([weak] {
            // A screen opened without description never stays behind its
            // editor: leaving the editor returns to whoever opened both.
            auto self = std::dynamic_pointer_cast<KVDProjectTaskDescriptionViewController>(weak.lock());
            if (!self || !self->leavesWithEditor_)
                return;
            if (auto navigation = self->navigationController()) {
                auto stack = navigation->viewControllers();
                // Removes this screen wherever it stands in the stack; if it is not there, the
                // stack stays the same.
                std::erase(stack, std::static_pointer_cast<platform::ViewController>(self));
                navigation->setViewControllers(stack, false);
            }
        });
    }
    // Refilled from the task every time, so text left over from a cancelled edit does not come
    // back.
    getTextVC_->setMyText(task_ ? task_->taskDesc() : std::string());
    getTextVC_->setAtUsersAndGroups({});
    getTextVC_->setCustomIAVmodes(0);
    getTextVC_->updateUIandContent();
    getTextVC_->setRightBarButtonItemEnabled();
    return getTextVC_;
}

void KVDProjectTaskDescriptionViewController::switchEdit()
{
    openViewController(getTextVC());
}

void KVDProjectTaskDescriptionViewController::getTextViewControllerDidEnterText(QZGetTextViewController& editor)
{
    if (!task_)
        return;
    auto copy = task_->copy();
    copy->setTaskDesc(editor.myText());
    Contact::List mentioned;
    // Only this kind of editor can report mentions; with another the list stays empty and just the
    // task's earlier mention data is passed on.
    if (auto* composer = dynamic_cast<QZGetTextAndFileAndPhotoViewController*>(&editor))
        mentioned = composer->atUsersAndGroups();
    copy->setAtScopeInfo(taskediting::mentionsFirst(mentioned, task_->atScopeInfo()));
    // Strong references on purpose to keep both screens alive until the save answers, as the
    // callbacks work on them directly.
    auto self = std::static_pointer_cast<KVDProjectTaskDescriptionViewController>(sharedFromThis());
    auto editorScreen = getTextVC_;
    taskediting::saveEditedTask(copy, nullptr,
        [self, editorScreen](const std::shared_ptr<QRBTask>& saved) {
            self->task_ = saved;
            self->showDescription();
            self->updateHidden();
            // With text to show, only the editor closes and this screen appears with the new
            // description.
            if (!saved->taskDesc().empty()) {
                popOrDismissTop(true);
                return;
            }
            // An empty description: back to the task detail.
            self->leavesWithEditor_ = true;
            if (auto navigation = self->navigationController()) {
                // The editor has to go first, since each call removes only the top screen: detail,
                // this, editor becomes detail, this and then detail. If another screen is on top
                // by then, neither is removed.
                dropIfLast(*navigation, editorScreen.get());
                dropIfLast(*navigation, self.get());
            }
        },
        [editorScreen](const std::string&) {
            // The editor stays open after a failure, and its button is enabled so the same text
            // can be sent again.
            if (editorScreen)
                editorScreen->setRightBarButtonItemEnabled();
        });
}
