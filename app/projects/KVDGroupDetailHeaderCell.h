/*
 * Declares a fixed-height table cell that its owner fills from outside through accessors. The cell
 * keeps no user data: the caption, the icons and the button's action all come from the owning
 * screen.
 */
#pragma once
#include <functional>
#include <memory>

#include "platform/ui/TableViewCell.h"

namespace platform {
class Button;
class CollectionView;
class Label;
}
class QRBUserIconCollectionViewDelegator;

// The team detail's first row: "团队成员 N" with a way to the full member
// list, and the members' avatars with names.
class KVDGroupDetailHeaderCell : public platform::TableViewCell {
public:
    // The owning table has to give the row this height: less kTitleHeight it leaves 130 - 44 = 86
    // for the icons.
    static constexpr double kHeight = 130;
    static constexpr double kTitleHeight = 44;
    static constexpr const char* kAllMembersTitle = "全部成员";

    KVDGroupDetailHeaderCell();

    const std::shared_ptr<platform::Label>& headerLabel() const { return headerLabel_; }
    const std::shared_ptr<platform::Button>& allMembersButton() const { return allMembersButton_; }
    const std::shared_ptr<platform::CollectionView>& collectionView() const { return collectionView_; }
    std::shared_ptr<QRBUserIconCollectionViewDelegator> userIconDelegator() const;
    // Replaces any earlier action. While none is set, a tap on the button does nothing.
    void setCheckAllMemberAction(std::function<void()> action) { checkAllMemberAction_ = std::move(action); }
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Label> headerLabel_;
    std::shared_ptr<platform::Button> allMembersButton_;
    // Held as the base type so that this header needs only a forward declaration;
    // userIconDelegator() casts it back.
    std::shared_ptr<platform::CollectionView> collectionView_;
    std::function<void()> checkAllMemberAction_;
};
