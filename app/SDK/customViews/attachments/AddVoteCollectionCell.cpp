/*
 * Builds and lays out the chip for one vote. The constructor makes the subviews, setVotemode fills
 * in the title and connects the delete button, and a tap then travels through deleteVote to
 * onDelete. The cell does not take the vote off itself; that is left to the handler.
 */
#include "SDK/customViews/attachments/AddVoteCollectionCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/attachments/VoteModel.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

AddVoteCollectionCell::AddVoteCollectionCell(platform::Rect frame) : CollectionViewCell(frame)
{
    // The same chip as a linked customer's, so the attachments read as one list.
    backgroundView_ = std::make_shared<platform::View>();
    backgroundView_->setBackgroundColor(platform::Color::rgb(241, 243, 246));
    backgroundView_->setCornerRadius(4);
    contentView()->addSubview(backgroundView_);

    icon_ = std::make_shared<platform::ImageView>(bundleImage("outdoor_assoicate_vote_btn"));
    backgroundView_->addSubview(icon_);

    voteNameLabel_ = std::make_shared<platform::Label>();
    voteNameLabel_->setFont(platform::Font::systemFont(14));
    voteNameLabel_->setTextColor(platform::Color::rgb(73, 83, 93));
    backgroundView_->addSubview(voteNameLabel_);

    deleteBtn_ = std::make_shared<platform::Button>();
    deleteBtn_->setImage(bundleImage("Clear@2x.png"));
    deleteBtn_->setAccessibilityLabel("删除投票");
    backgroundView_->addSubview(deleteBtn_);
}

void AddVoteCollectionCell::setVotemode(std::shared_ptr<VoteModel> vote)
{
    votemode_ = std::move(vote);
    voteNameLabel_->setText(votemode_ ? votemode_->voteTitle() : std::string());
    // Connected on the first fill, when a shared pointer owns the cell as shared_from_this
    // requires. Later fills find the action and add no second one, so one tap gives one call. The
    // weak pointer keeps the button from holding the cell that owns it.
    if (!deleteBtn_->hasActions(platform::ControlEvent::TouchUpInside)) {
        std::weak_ptr<AddVoteCollectionCell> weakSelf = std::static_pointer_cast<AddVoteCollectionCell>(shared_from_this());
        deleteBtn_->addTarget(platform::ControlEvent::TouchUpInside, [weakSelf](platform::Control&) {
            if (auto self = weakSelf.lock())
                self->deleteVote();
        });
    }
}

void AddVoteCollectionCell::deleteVote()
{
    // Calling an empty std::function would throw, so a chip without a handler ignores the tap.
    if (onDelete)
        onDelete(*this);
}

void AddVoteCollectionCell::layoutSubviews()
{
    CollectionViewCell::layoutSubviews();
    const platform::Rect bounds = contentView()->bounds();
    backgroundView_->setFrame({ 12, 4, bounds.size.width - 24, bounds.size.height - 8 });
    const double width = backgroundView_->bounds().size.width, height = backgroundView_->bounds().size.height;
    icon_->setFrame({ 8, (height - 20) / 2, 20, 20 });
    // The title starts 6 after the icon, which ends at 28, and stops 4 before the button. In a
    // chip 351 wide it is 273 wide and ends at 307, with the button from 311.
    voteNameLabel_->setFrame({ 34, 0, width - 34 - 44, height });
    deleteBtn_->setFrame({ width - 40, 0, 40, height });
}
