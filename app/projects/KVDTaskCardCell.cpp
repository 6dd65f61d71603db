#include "projects/KVDTaskCardCell.h"

#include "projects/KVDBoardImages.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tasks/QRBTask.h"

namespace {

constexpr double kCardSideMargin = 14;
// The rounded ground's pressed colour.
constexpr platform::Color kPressedGround = platform::Color::rgb(229, 229, 229);

bool hasPriorityMark(std::uint64_t priority)
{
    return priority == 1 || priority == 2;
}

} // namespace

KVDTaskCardCell::KVDTaskCardCell()
{
    setReuseIdentifier(kReuseIdentifier);
    priorityImageView_ = std::make_shared<platform::ImageView>(platform::Rect(kCardSideMargin, kMarkTop, 0, 0));
    priorityImageView_->setHidden(true);
    contentView()->addSubview(priorityImageView_);
    // As a platform row has one; it goes out of the tree at the first press.
    auto ground = std::make_shared<platform::View>();
    ground->setBackgroundColor(platform::Color::white(0.85));
    setSelectedBackgroundView(ground);
    // The card's ground is a picture behind a clear row, so the avatars would
    // round themselves in the colour of the board behind the card.
    for (const auto& icon : userIcons()) {
        icon->setMaskNormalColor(platform::Color::whiteColor());
        icon->setMaskHighlightedColor(kPressedGround);
    }
}

void KVDTaskCardCell::setHighlighted(bool highlighted, bool animated)
{
    QRBTaskCell::setHighlighted(highlighted, animated);
    if (auto ground = selectedBackgroundView())
        ground->removeFromSuperview();
}

void KVDTaskCardCell::setTask(const std::shared_ptr<QRBTask>& task)
{
    QRBTaskCell::setTask(task);
    auto image = task ? imageForPriority(task->priority()) : nullptr;
    priorityImageView_->setImage(image);
    priorityImageView_->setHidden(!image);
    setNeedsLayout();
}

void KVDTaskCardCell::setObject(const std::shared_ptr<QRBModel>& object)
{
    setTask(std::dynamic_pointer_cast<QRBTask>(object));
}

std::shared_ptr<platform::Image> KVDTaskCardCell::imageForPriority(std::uint64_t priority)
{
    if (priority == 2)
        return kvd_boardImage(kVeryUrgentImage);
    if (priority == 1)
        return kvd_boardImage(kUrgentImage);
    return nullptr;
}

double KVDTaskCardCell::markHeight()
{
    // Read once from the picture both marks are drawn at.
    static const double height = [] {
        auto image = kvd_boardImage(kVeryUrgentImage);
        return image ? image->size().height : 16.0;
    }();
    return height;
}

double KVDTaskCardCell::heightForTask(const std::shared_ptr<QRBTask>& task, double cellWidth)
{
    const double row = QRBTaskCell::heightForTask(task, cellWidth);
    if (!task || !hasPriorityMark(task->priority()))
        return row;
    return row + markHeight() + kMarkGap;
}

void KVDTaskCardCell::layoutSubviews()
{
    QRBTaskCell::layoutSubviews();
    auto image = priorityImageView_->image();
    if (!image)
        return;
    const platform::Size size = image->size();
    priorityImageView_->setFrame({ kCardSideMargin, kMarkTop, size.width, markHeight() });
    // Everything the row placed from the title down moves below the mark.
    const double shift = kMarkTop + markHeight() + kMarkGap - kTitleTop;
    for (const auto& part : { std::static_pointer_cast<platform::View>(taskContentLabel()), userIconsView(), otherInfoView() })
        if (part)
            part->setFrame(part->frame().offsetBy(0, shift));
}

void KVDTaskCardCell::prepareForReuse()
{
    QRBTaskCell::prepareForReuse();
    priorityImageView_->setImage(nullptr);
    priorityImageView_->setHidden(true);
}

void KVDTaskCardCell::prepareForMovement()
{
    setAlpha(0);
}

void KVDTaskCardCell::finishMovement()
{
    setAlpha(1);
}
