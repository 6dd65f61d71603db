#pragma once
#include <functional>
#include <memory>

#include "platform/ui/CollectionView.h"

class VoteModel;
namespace platform {
class Button;
class ImageView;
class Label;
}

// The vote chip of the attachment grid: the vote's title beside a vote mark,
// and a clear button that asks to take the vote off again.
class AddVoteCollectionCell : public platform::CollectionViewCell {
public:
    explicit AddVoteCollectionCell(platform::Rect frame = {});

    const std::shared_ptr<VoteModel>& votemode() const { return votemode_; }
    void setVotemode(std::shared_ptr<VoteModel> vote);
    // Run with the cell by the delete button.
    std::function<void(AddVoteCollectionCell&)> onDelete;
    void deleteVote();

    std::shared_ptr<platform::Label> voteNameLabel() const { return voteNameLabel_; }
    std::shared_ptr<platform::Button> deleteBtn() const { return deleteBtn_; }
    std::shared_ptr<platform::View> chipBackgroundView() const { return backgroundView_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::View> backgroundView_;
    std::shared_ptr<platform::ImageView> icon_;
    std::shared_ptr<platform::Label> voteNameLabel_;
    std::shared_ptr<platform::Button> deleteBtn_;
    std::shared_ptr<VoteModel> votemode_;
};
