#pragma once
#include <memory>

#include "platform/foundation/Json.h"
#include "platform/ui/TableViewCell.h"

class LinearScrollView;
class MZEmojiLabelDelegate;
class ReviewStatusCell;

// A record's whole history, newest entry on top and the submission at the
// bottom, one ReviewStatusCell per entry. Its height is the stack's.
class ReimReviewCell : public platform::TableViewCell {
public:
    explicit ReimReviewCell(platform::Rect frame = {});
    ~ReimReviewCell() override;

    // entries: the record's "reviews" (anything else draws no entry).
    void setData(const Json& entries, const Json& processes, const Json& approver);
    void setLinkDelegate(std::weak_ptr<MZEmojiLabelDelegate> delegate) { linkDelegate_ = std::move(delegate); }

    std::shared_ptr<LinearScrollView> container() const { return container_; }
    // The entry cells top to bottom.
    std::vector<std::shared_ptr<ReviewStatusCell>> statusCells() const;
    double contentHeight() const;

private:
    std::shared_ptr<LinearScrollView> container_;
    std::weak_ptr<MZEmojiLabelDelegate> linkDelegate_;
};
