/*
 * Draws a grey title bar with a grid of avatars beneath it. showWithTitleContacts fills both parts
 * and also sets the cell's own frame, from which cellHeight is read, so it has to run before a
 * table asks for the height. layoutSubviews later spreads the bar and title over the content
 * view's width and moves the grid below them.
 */
#include "work/calendar/OAEventInvitedContactsCell.h"

#include "SDK/customViews/Avatars/ProfileIconListView.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/Label.h"

std::shared_ptr<OAEventInvitedContactsCell> OAEventInvitedContactsCell::create()
{
    return std::shared_ptr<OAEventInvitedContactsCell>(new OAEventInvitedContactsCell());
}

OAEventInvitedContactsCell::OAEventInvitedContactsCell()
    : TableViewCell(platform::TableViewCellStyle::Default, "OAEventInvitedContactsCell")
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    topBarView_ = std::make_shared<platform::View>();
    topBarView_->setBackgroundColor(platform::Color::rgb(242, 244, 248));
    title_ = std::make_shared<platform::Label>();
    title_->setFont(platform::Font::systemFont(14));
    title_->setTextColor(platform::Color::rgb(102, 102, 102));
    headSetView_ = std::make_shared<ProfileIconListView>();
    for (const auto& view : std::initializer_list<std::shared_ptr<platform::View>> { topBarView_, title_, headSetView_ })
        contentView()->addSubview(view);
}

void OAEventInvitedContactsCell::showWithTitleContacts(const std::string& title, const std::vector<std::string>& userIds)
{
    title_->setText(title + "(" + std::to_string(userIds.size()) + ")");
    const int width = static_cast<int>(platform::Screen::main().width());
    headSetView_->setProfiles(userIds, width);
    const auto current = frame();
    // The height is worked out from the same user count and screen width that the grid was given;
    // if the two calls differed, the cell would not fit its avatars.
    setFrame({ current.x(), current.y(), current.width(),
        ProfileIconListView::getHeightForIconNum(static_cast<int>(userIds.size()), width) + kTitleHeight });
}

void OAEventInvitedContactsCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    topBarView_->setFrame({ 0, 0, width, kTitleHeight });
    title_->setFrame({ 15, 0, width - 30, kTitleHeight });
    // The grid keeps its present size and just its origin is set.
    const auto grid = headSetView_->frame();
    headSetView_->setFrame({ 0, kTitleHeight, grid.width(), grid.height() });
}
