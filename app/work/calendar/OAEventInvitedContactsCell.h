#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableViewCell.h"

namespace platform {
class Label;
}
class ProfileIconListView;

// One answer group of an event's invitees: "已接受(n)" and the like over the
// group's avatars. Main thread.
class OAEventInvitedContactsCell : public platform::TableViewCell {
public:
    static constexpr double kTitleHeight = 30;

    static std::shared_ptr<OAEventInvitedContactsCell> create();

    // "%@(%lu)" over the users' avatars; the cell keeps its origin and width
    // and grows to the grid.
    void showWithTitleContacts(const std::string& title, const std::vector<std::string>& userIds);
    double cellHeight() const { return frame().height(); }

    const std::shared_ptr<platform::Label>& title() const { return title_; }
    const std::shared_ptr<ProfileIconListView>& headSetView() const { return headSetView_; }
    void layoutSubviews() override;

private:
    OAEventInvitedContactsCell();

    std::shared_ptr<ProfileIconListView> headSetView_;
    std::shared_ptr<platform::View> topBarView_;
    std::shared_ptr<platform::Label> title_;
};
