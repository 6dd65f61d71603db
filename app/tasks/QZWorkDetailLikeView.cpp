/*
 * Draws a task's like bar and carries out its two taps. Setting a task and a confirmed toggle both
 * end in updateUI, which derives the count text and the picture from the task again. A toggle goes
 * to the shared project client, and the answer returns to a closure that holds the task strongly
 * and the bar weakly. The bar must already be owned by a shared_ptr when build runs, and
 * viewFromNib keeps that order.
 */
#include "tasks/QZWorkDetailLikeView.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QRBStatusCode.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/QZProfileIconListViewController.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/QRBTask.h"
#include "tasks/TaskRules.h"

namespace {

constexpr double kLikeBarMargin = 15;
constexpr double kLikeButtonSize = 44;

} // namespace

QZWorkDetailLikeView::QZWorkDetailLikeView(platform::Rect frame)
    : platform::View(frame)
{
}

std::shared_ptr<QZWorkDetailLikeView> QZWorkDetailLikeView::viewFromNib()
{
    auto bar = std::make_shared<QZWorkDetailLikeView>(platform::Rect(0, 0, platform::Screen::main().width(), kHeight));
    bar->build();
    return bar;
}

void QZWorkDetailLikeView::build()
{
    setBackgroundColor(platform::Color::whiteColor());
    likeCountLabel_ = std::make_shared<platform::Label>();
    likeCountLabel_->setFont(platform::Font::systemFont(14));
    likeCountLabel_->setTextColor(platform::Color::rgb(40, 136, 229));
    likeCountLabel_->setUserInteractionEnabled(true);
    likeCountLabel_->setAccessibilityIdentifier("QZWorkDetailLikeView.likers");
    // The label and the button belong to the bar and hold these closures, so a strong capture
    // would form a cycle and the bar would never be freed. shared_from_this needs an existing
    // owner, so this can't move into the constructor.
    std::weak_ptr<QZWorkDetailLikeView> weak = std::static_pointer_cast<QZWorkDetailLikeView>(shared_from_this());
    likeCountLabel_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto bar = weak.lock())
            bar->showLikeList();
    }));
    addSubview(likeCountLabel_);
    likeButton_ = std::make_shared<platform::Button>();
    likeButton_->setAccessibilityIdentifier("QZWorkDetailLikeView.like");
    likeButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto bar = weak.lock())
            bar->onLikeButtonClick();
    });
    addSubview(likeButton_);
    updateUI();
}

void QZWorkDetailLikeView::layoutSubviews()
{
    platform::View::layoutSubviews();
    const auto size = bounds().size;
    // On a 320 by 44 bar the button lands at x 320 - 44 - 5 = 271, y 0, and the label spans 15 to
    // 261, which leaves 10 points between them. The null checks cover a layout pass that comes
    // before build.
    if (likeButton_)
        likeButton_->setFrame({ size.width - kLikeButtonSize - kLikeBarMargin / 3, (size.height - kLikeButtonSize) / 2,
            kLikeButtonSize, kLikeButtonSize });
    if (likeCountLabel_)
        likeCountLabel_->setFrame({ kLikeBarMargin, 0, size.width - 2 * kLikeBarMargin - kLikeButtonSize, size.height });
}

void QZWorkDetailLikeView::setTask(std::shared_ptr<QRBTask> task)
{
    task_ = std::move(task);
    updateUI();
}

std::vector<std::string> QZWorkDetailLikeView::likeList() const
{
    std::vector<std::string> ids;
    if (!task_)
        return ids;
    // Order and duplicates are kept as the task has them, so the number shown is the plain length
    // of this list.
    for (const auto& id : task_->likeListIds())
        ids.push_back(jsonDescription(id));
    return ids;
}

void QZWorkDetailLikeView::updateUI()
{
    updateTitleLabel();
    updateLikeButton();
}

void QZWorkDetailLikeView::updateTitleLabel()
{
    if (likeCountLabel_)
        likeCountLabel_->setText(std::to_string(likeList().size()) + "人赞过");
}

void QZWorkDetailLikeView::updateLikeButton()
{
    const bool liked = task_ && likedByCurrentUser(*task_, QZUser::currentUser().userId());
    const bool project = task_ && isProjectTask(*task_);
    // Without a task both flags are false and the plain icon is chosen. The project flag matters
    // only once the task is liked.
    likeImageName_ = !liked ? "likeIcon.png" : project ? "project_task_like_sel.png" : "likeIcon_selected.png";
    if (likeButton_)
        likeButton_->setImage(bundleImage(likeImageName_));
}

void QZWorkDetailLikeView::onLikeButtonClick()
{
    if (!task_)
        return;
    std::weak_ptr<QZWorkDetailLikeView> weak = std::static_pointer_cast<QZWorkDetailLikeView>(shared_from_this());
    // The closure keeps the toggled task, so the toast speaks of that task even if setTask has
    // since put another one in the bar. updateUI then draws whichever task the bar holds now.
    auto task = task_;
    KVDProjectManager::sharedManager().switchLike(task, [weak, task](const KVDProjectManager::Message& message, StatusKind kind) {
        auto bar = weak.lock();
        if (!bar)
            return;
        if (message) {
            AlertBox::showMessage(*message, 1);
            return;
        }
        // A failure kind that comes without a message ends quietly, with no toast and no redraw.
        if (isServerFailureKind(kind))
            return;
        const bool liked = likedByCurrentUser(*task, QZUser::currentUser().userId());
        AlertBox::showMessage(liked ? kLiked : kUnliked, 1);
        bar->updateUI();
    });
}

void QZWorkDetailLikeView::showLikeList()
{
    const auto ids = likeList();
    auto master = masterViewController.lock();
    // With no likers, or with the master screen already gone, the tap does nothing.
    if (ids.empty() || !master)
        return;
    std::vector<QZProfileIconListViewController::UserRef> users(ids.begin(), ids.end());
    QZProfileIconListViewController::showWithMasterViewController(master, { { { "", users } } },
        std::to_string(ids.size()) + "人赞过");
}
