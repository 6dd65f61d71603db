/*
 * Lays out a table cell in two strips: a caption and a button side by side on top, and a grid of
 * user icons filling the rest. The cell builds its views once and leaves their content to its
 * owner, which sets the caption text, supplies the button's action and configures the icons
 * through the delegator. Frames are worked out again at each layout pass from the content view's
 * bounds.
 */
#include "projects/KVDGroupDetailHeaderCell.h"

#include "SDK/customViews/QRBProfileIconCollectionView.h"
#include "SDK/customViews/QRBUserIconCollectionViewDelegator.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace {

// Left margin of the caption and both side margins of the icon grid, so the two line up.
constexpr double kTeamHeaderInset = 14;
constexpr double kTeamHeaderButtonWidth = 90;

} // namespace

KVDGroupDetailHeaderCell::KVDGroupDetailHeaderCell() : platform::TableViewCell(platform::TableViewCellStyle::Default, "KVDGroupDetailHeaderCell")
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    headerLabel_ = std::make_shared<platform::Label>();
    headerLabel_->setFont(platform::Font::systemFont(15));
    headerLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    allMembersButton_ = std::make_shared<platform::Button>();
    allMembersButton_->setTitle(kAllMembersTitle);
    allMembersButton_->setTitleColor(platform::Color::white(0.5));
    allMembersButton_->titleLabel()->setFont(platform::Font::systemFont(13));
    allMembersButton_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) {
        if (checkAllMemberAction_) {
            // Runs a copy, so the action may replace or clear the stored one while it is still
            // executing.
            auto action = checkAllMemberAction_;
            action();
        }
    });
    // Only a starting frame: layoutSubviews replaces it with one that follows the real cell width.
    collectionView_ = std::make_shared<QRBProfileIconCollectionView>(platform::Rect(0, kTitleHeight, 320, kHeight - kTitleHeight),
        std::make_shared<platform::CollectionViewFlowLayout>());
    // The casts bring three different pointer types to one, which the braced list needs to deduce
    // its element type.
    for (const auto& part : { std::static_pointer_cast<platform::View>(headerLabel_), std::static_pointer_cast<platform::View>(allMembersButton_),
                              std::static_pointer_cast<platform::View>(collectionView_) })
        contentView()->addSubview(part);
}

std::shared_ptr<QRBUserIconCollectionViewDelegator> KVDGroupDetailHeaderCell::userIconDelegator() const
{
    // The static cast holds because the constructor puts nothing but a
    // QRBProfileIconCollectionView in collectionView_. Change the type there and this line must
    // change with it.
    return std::static_pointer_cast<QRBProfileIconCollectionView>(collectionView_)->delegator();
}

void KVDGroupDetailHeaderCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const platform::Rect b = contentView()->bounds();
    // At a width of 320 the caption runs from 14 to 216 (320 - 28 - 90 = 202 wide) and the button
    // from 230 to 320, leaving 14 between them.
    headerLabel_->setFrame(platform::Rect(kTeamHeaderInset, 0, b.width() - kTeamHeaderInset * 2 - kTeamHeaderButtonWidth, kTitleHeight));
    allMembersButton_->setFrame(platform::Rect(b.width() - kTeamHeaderButtonWidth, 0, kTeamHeaderButtonWidth, kTitleHeight));
    collectionView_->setFrame(platform::Rect(kTeamHeaderInset, kTitleHeight, b.width() - kTeamHeaderInset * 2, b.height() - kTitleHeight));
}
