/*
 * Shows one row per role and turns a tap into a request to change the member's role. cellForRow
 * and didSelectRow both translate the row through roleOfRow, so the order of the rows is decided
 * in one place. The check mark follows selectedRoleType_, which a tap leaves alone; it moves in
 * the reply, after which the screen closes and finishBlock_ hears the new role.
 */
#include "projects/KVDMemberRoleListViewController.h"

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "contacts/Contact.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "projects/KVDProjectChooserLook.h"
#include "tasks/KVDProjectManager.h"

void KVDMemberRoleListViewController::viewDidLoad()
{
    KVDViewController::viewDidLoad();
    setEdgesForExtendedLayout(platform::RectEdge::None);
    setTitle(kTitle);
    tableView_ = addGroundTable(*this, view()->bounds(), platform::TableViewStyle::Grouped, platform::TableViewCellSeparatorStyle::SingleLine);
}

std::shared_ptr<platform::TableViewCell> KVDMemberRoleListViewController::cellForRow(platform::TableView&, const platform::IndexPath& path)
{
    const std::int64_t role = roleOfRow(path.row);
    // A new cell is built on each call, so nothing is left over from an earlier row and every
    // property is set just once.
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle, "KVDMemberRoleCell");
    cell->textLabel()->setText(role == 2 ? kMemberTitle : kLeaderTitle);
    cell->textLabel()->setFont(platform::Font::systemFont(16));
    cell->detailTextLabel()->setText(role == 2 ? kMemberDescription : kLeaderDescription);
    cell->detailTextLabel()->setFont(platform::Font::systemFont(12));
    cell->detailTextLabel()->setTextColor(platform::Color::white(0.55));
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // Only a role equal to the row's gets the mark: with selectedRoleType_ 2 it is row 0, with 1
    // it is row 1, and with another value neither row is marked.
    cell->setAccessoryType(role == selectedRoleType_ ? platform::TableViewCellAccessoryType::Checkmark
                                                     : platform::TableViewCellAccessoryType::None);
    cell->setSeparatorInset({ 0, 14, 0, 0 });
    // One line is enough for two rows: it is drawn under row 0, between them.
    cell->setShowsSeparator(path.row == 0, platform::Color::rgb(224, 224, 224));
    return cell;
}

std::shared_ptr<platform::View> KVDMemberRoleListViewController::viewForHeader(platform::TableView&, int)
{
    return kvdChooserHeader(kHeader);
}

void KVDMemberRoleListViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    const std::int64_t role = roleOfRow(path.row);
    // The opener hears of the role only once the server took it: a refused
    // change must leave the old role shown.
    showGlobalLoading();
    // The screen must be owned by a shared_ptr for this. The reply holds it weakly, so a request
    // still under way does not keep a closed screen alive.
    std::weak_ptr<KVDMemberRoleListViewController> weak = std::static_pointer_cast<KVDMemberRoleListViewController>(sharedFromThis());
    KVDProjectManager::sharedManager().changeMemberInStuff(selectedUser_, dataModel_, role,
        [weak, role](const KVDProjectManager::Message& message, StatusKind kind) {
            // The global indicator and the message come before the check on the screen, because
            // they must be dealt with even when the screen is gone by the time the reply arrives.
            hideGlobalLoading();
            if (message)
                AlertBox::showMessage(*message, 1);
            auto screen = weak.lock();
            if (!screen || kind != 0)
                return;
            // Reached only with kind 0 and a living screen. The local shared_ptr keeps the screen
            // alive while it is popped, so finishBlock_ can still be read afterwards.
            screen->selectedRoleType_ = role;
            popOrDismissTop(true);
            if (screen->finishBlock_)
                screen->finishBlock_(role);
        });
    // Redraws from selectedRoleType_, which this method itself has not changed, so the tapped row
    // gets no mark before the server agrees.
    table.reloadData();
}
