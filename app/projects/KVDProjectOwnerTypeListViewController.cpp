/*
 * Lists "无" followed by the user's teams and reports the one tapped. viewDidLoad sets up the table
 * and asks the project manager for the teams; the answer fills ownerList_ and reloads. Table row n
 * above 0 stands for ownerList_[n - 1], an offset that the row count, the cells and the tap
 * handling share. ownerTeamID_ decides which row is ticked, and a tap updates it, calls the finish
 * block and closes the screen.
 */
#include "projects/KVDProjectOwnerTypeListViewController.h"

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "projects/KVDProjectChooserLook.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/KVDProjectTeam.h"

void KVDProjectOwnerTypeListViewController::viewDidLoad()
{
    KVDViewController::viewDidLoad();
    setEdgesForExtendedLayout(platform::RectEdge::None);
    tableView_ = addGroundTable(*this, view()->bounds(), platform::TableViewStyle::Grouped, platform::TableViewCellSeparatorStyle::SingleLine);
    auto self = std::static_pointer_cast<KVDProjectOwnerTypeListViewController>(sharedFromThis());
    setTitle(kTitle);
    // Shown before the query starts, so that an answer arriving at once still finds the HUD there
    // to hide.
    showHudInView(view());
    // The callback holds the screen weakly: a query still running does not keep a closed screen
    // alive, and its answer is then dropped.
    std::weak_ptr<KVDProjectOwnerTypeListViewController> weak = self;
    KVDProjectManager::sharedManager().queryAllTeamsThendo(
        [weak](const KVDProjectManager::Teams& teams, const KVDProjectManager::Message& message, StatusKind kind) {
            // A cached answer changes nothing; the HUD stays up until an answer of another kind
            // comes.
            if (kind == KVDProjectManager::kStatusKindCached)
                return;
            auto chooser = weak.lock();
            if (!chooser)
                return;
            // An answer with a message leaves the list empty, so "无" is then the only row.
            chooser->ownerList_ = message ? KVDProjectManager::Teams() : teams;
            chooser->tableView_->reloadData();
            hideHudInView(chooser->view());
        });
}

std::shared_ptr<platform::TableViewCell> KVDProjectOwnerTypeListViewController::cellForRow(platform::TableView&,
                                                                                            const platform::IndexPath& path)
{
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "KVDProjectOwnerTypeCell");
    const bool none = path.row == 0;
    const auto team = none ? nullptr : ownerList_.at(std::size_t(path.row - 1));
    cell->textLabel()->setText(none ? std::string(kNoTeam) : team->teamName());
    cell->textLabel()->setFont(platform::Font::systemFont(16));
    // An empty owner id ticks row 0; otherwise the team whose id equals it is ticked, and no row
    // if none matches.
    const bool checked = none ? ownerTeamID_.empty() : (team && team->objectId() == ownerTeamID_);
    cell->setAccessoryType(checked ? platform::TableViewCellAccessoryType::Checkmark : platform::TableViewCellAccessoryType::None);
    // The last row has no separator: two teams make rows 0 to 2, and row 2 fails 3 < 3.
    cell->setShowsSeparator(path.row + 1 < int(ownerList_.size()) + 1, platform::Color::rgb(224, 224, 224));
    return cell;
}

std::shared_ptr<platform::View> KVDProjectOwnerTypeListViewController::viewForHeader(platform::TableView&, int)
{
    return kvdChooserHeader(kHeader);
}

void KVDProjectOwnerTypeListViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Stays null for row 0, which is how the finish block learns that no team was chosen.
    std::shared_ptr<KVDProjectTeam> team;
    if (path.row == 0) {
        ownerTeamID_.clear();
    } else if (std::size_t(path.row - 1) < ownerList_.size()) {
        team = ownerList_[std::size_t(path.row - 1)];
        ownerTeamID_ = team ? team->objectId() : std::string();
    }
    if (finishBlock_)
        finishBlock_(team);
    // Ticks are worked out in cellForRow, so a reload is what moves the tick to the new row.
    table.reloadData();
    popOrDismissTop(true);
}
