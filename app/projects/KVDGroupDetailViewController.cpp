/*
 * Shows one team as a table: a permanent header cell with the members, then a section of project
 * rows when there are projects. theTeam_ is the single source for everything drawn. load() asks
 * the manager for the team and swaps it in, and refresh() redraws the title, table, avatars and
 * add controls from whatever theTeam_ holds. Taps open further screens that receive the same team
 * or one of its projects, and coming back from them loads again.
 */
#include "projects/KVDGroupDetailViewController.h"

#include <cstdio>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/KVDUI.h"
#include "SDK/customViews/KVDViewController.h"
#include "SDK/customViews/QRBUserIconCollectionViewDelegator.h"
#include "baseViewController/NavigationAddition.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/ContactContactBook.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "projects/KVDCreatProjectViewController.h"
#include "projects/KVDGroupDetailHeaderCell.h"
#include "projects/KVDGroupMemberViewController.h"
#include "projects/KVDKanbanViewController.h"
#include "projects/KVDProjectMemberDetailViewController.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/KVDProjectTeam.h"
#include "tasks/KVDSelectMemberManager.h"

namespace {

constexpr const char* kTeamProjectCell = "UITableViewCell";
constexpr double kTeamThinHeight = 0.01;
constexpr double kTeamIconWidth = 44;
constexpr double kTeamIconHeight = 64;

} // namespace

void KVDGroupDetailViewController::registerScreen()
{
    // Registered under the class name with a string argument, so a caller can open the screen with
    // just a team id. The registration has to run before anyone asks for the screen by that name.
    ScreenFactoryRegistry::registerFactory<std::string>(kClassName, [](const std::string& teamId) -> std::shared_ptr<platform::ViewController> {
        auto screen = std::make_shared<KVDGroupDetailViewController>();
        screen->setTheTeamId(teamId);
        return screen;
    });
}

KVDGroupDetailViewController::KVDGroupDetailViewController() : QZViewController(kClassName) { }

KVDGroupDetailViewController::~KVDGroupDetailViewController()
{
    // tableView() hands the table out as a shared pointer, so it can outlive the screen; detaching
    // keeps it from calling back. The table is null if the view never loaded.
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

void KVDGroupDetailViewController::setTheTeamId(const std::string& teamId)
{
    // A new object carrying nothing but the id, which is enough for load() to query with. A team
    // set earlier is dropped, not modified, so other holders of it see no change.
    theTeam_ = std::make_shared<KVDProjectTeam>();
    theTeam_->setObjectId(teamId);
}

bool KVDGroupDetailViewController::canChangeMembers() const
{
    // Without a team the answer is false, which makes refresh() hide both ways of adding.
    return theTeam_ && theTeam_->canChangeMembers(QZUser::currentUser().userId());
}

void KVDGroupDetailViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    // The header cell belongs to the screen and stores these actions. A strong capture would tie
    // the two in a cycle and neither would be freed.
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    auto weakSelf = [weak] { return std::static_pointer_cast<KVDGroupDetailViewController>(weak.lock()); };
    // The header cell must exist before tableView_ is set: refresh() takes a non-null table as
    // proof that both are there, and cellForRow returns this cell.
    headerCell_ = std::make_shared<KVDGroupDetailHeaderCell>();
    auto icons = headerCell_->userIconDelegator();
    icons->setStyle(QRBUserIconCollectionViewDelegator::kStyleHeadAndName);
    icons->setItemSize({ kTeamIconWidth, kTeamIconHeight });
    icons->setAddMemberAction([weakSelf] {
        if (auto screen = weakSelf())
            screen->addMemberButtonClicked();
    });
    icons->setUserTapAction([weakSelf](const std::string& userId) {
        if (auto screen = weakSelf())
            screen->userIconClicked(userId);
    });
    headerCell_->setCheckAllMemberAction([weakSelf] {
        if (auto screen = weakSelf())
            screen->checkAllMemberAction();
    });
    tableView_ = KVDViewController::addGroundTable(*this, view()->bounds(), platform::TableViewStyle::Plain, platform::TableViewCellSeparatorStyle::None);
    // The query starts first, then refresh() draws what is already known, so a team passed in
    // whole shows without waiting for the answer.
    load();
    refresh();
}

void KVDGroupDetailViewController::viewWillAppear(bool animated)
{
    // Repeated at each appearance, because blueIt runs whenever the screen goes away, including
    // when another screen is pushed over it.
    QZViewController::viewWillAppear(animated);
    KVDUI::greenIt(*this);
}

void KVDGroupDetailViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    // Back from a member, a project or the create screen: what changed
    // there shows. The first appearance loaded with the view.
    if (appearing_ && !isMovingToParentViewController() && !isBeingDismissed())
        load();
    // Set once and not reset, so it means that the screen has appeared before. The first
    // appearance finds it false and skips the load above; a return from a pushed screen finds it
    // true and queries again.
    appearing_ = true;
    refresh();
}

void KVDGroupDetailViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    KVDUI::blueIt(*this);
}

void KVDGroupDetailViewController::closeLater()
{
    // The weak pointer lets the screen go away during the delay; the task then finds nothing to
    // dismiss.
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    platform::RunLoop::main().schedule(kCloseDelay, [weak] {
        if (auto screen = std::static_pointer_cast<KVDGroupDetailViewController>(weak.lock()))
            qrb_dismissSafely(*screen);
    });
}

void KVDGroupDetailViewController::load()
{
    // Reached when no team was set or the one set is not valid. There is nothing to query with, so
    // the screen explains itself and closes.
    if (!theTeam_ || !theTeam_->isValid()) {
        AlertBox::showMessage(kInvalidTeam, kMessageSeconds);
        closeLater();
        return;
    }
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    KVDProjectManager::sharedManager().queryTeamDetailWithId(theTeam_->objectId(),
        [weak](const std::shared_ptr<KVDProjectTeam>& team, const std::optional<std::string>& message, StatusKind kind) {
            auto screen = std::static_pointer_cast<KVDGroupDetailViewController>(weak.lock());
            if (!screen)
                return;
            // Shown before the failure test, so the user also sees the reason when the screen is
            // about to close.
            if (message)
                AlertBox::showMessage(*message, kMessageSeconds);
            // Only this kind of failure closes the screen. Other messages leave it open with the
            // team it had.
            if (isServerFailureKind(kind)) {
                screen->closeLater();
                return;
            }
            // Offline the team shown stays: emptying it would close the
            // screen at the next appearance as a team without an id.
            if (message || !team)
                return;
            // The whole object is replaced, not merged. Screens opened earlier with the old team
            // keep the old one.
            screen->theTeam_ = team;
            screen->refresh();
        });
}

// Can be called at any time and any number of times: it does nothing until the view has loaded,
// and each part is set from scratch or left alone if already right.
void KVDGroupDetailViewController::refresh()
{
    if (!tableView_)
        return;
    tableView_->reloadData();
    setTitle(theTeam_ ? theTeam_->teamName() : std::string());
    // A missing team counts as one without members, so the caption then ends in 0 and the grid
    // receives an empty list.
    const auto members = theTeam_ ? theTeam_->allMembersInfo() : Contact::List {};
    auto icons = headerCell_->userIconDelegator();
    icons->setUsers(members);
    if (canChangeMembers()) {
        std::weak_ptr<platform::Responder> weak = weak_from_this();
        // An existing button is kept. Its handler reads theTeam_ through the screen when tapped,
        // so it stays correct after load() swaps the team.
        if (!navigationItem().rightBarButtonItem())
            navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Add,
                [weak](platform::BarButtonItem&) {
                    if (auto screen = std::static_pointer_cast<KVDGroupDetailViewController>(weak.lock()))
                        screen->addingRightButtonAction();
                }));
        icons->setAddIconMode(QRBUserIconCollectionViewDelegator::kAddIconBefore);
    } else {
        // Needed as well as the branch above: the newly loaded team may no longer let this user
        // change members.
        navigationItem().setRightBarButtonItem(nullptr);
        icons->setAddIconMode(QRBUserIconCollectionViewDelegator::kAddIconNone);
    }
    // Roomy enough for any count: in UTF-8 the text takes 12 bytes, the space 1, a 64-bit number
    // at most 20 and the terminator 1, 34 in all. With 12 members the line reads "团队成员 12".
    char line[64];
    std::snprintf(line, sizeof line, kMembersFormat, members.size());
    headerCell_->headerLabel()->setText(line);
}

void KVDGroupDetailViewController::addingRightButtonAction()
{
    auto create = std::make_shared<KVDCreatProjectViewController>();
    // The new project starts with this team chosen. The project list here catches up when the
    // screen appears again and loads.
    create->setSelectedTeam(theTeam_);
    openViewController(create);
}

void KVDGroupDetailViewController::checkAllMemberAction()
{
    auto members = std::make_shared<KVDGroupMemberViewController>();
    // The list gets the same team object, not a copy, and copes with a null one by showing no
    // members.
    members->setDataModel(theTeam_);
    openViewController(members);
}

void KVDGroupDetailViewController::addMemberButtonClicked()
{
    // No callback is passed, so nothing in this screen runs when the server answers; the avatars
    // change at a later refresh().
    if (theTeam_)
        KVDSelectMemberManager::selectMemberForMemberContainerStuffAndSendToServer(theTeam_, nullptr);
}

void KVDGroupDetailViewController::userIconClicked(const std::string& userId)
{
    if (!theTeam_ || !theTeam_->isValid())
        AlertBox::showMessage(kSyncing, kMessageSeconds);
    auto detail = std::make_shared<KVDProjectMemberDetailViewController>();
    // The icon grid reports only an id, while the detail screen takes a contact, hence the lookup.
    detail->setSelectUser(ContactBook::fromId(userId));
    detail->setDataModel(theTeam_);
    openViewController(detail);
}

int KVDGroupDetailViewController::numberOfSections(platform::TableView&)
{
    // With no projects the second section is left out entirely, so its caption does not stand over
    // an empty list.
    return theTeam_ && !theTeam_->projects().empty() ? 2 : 1;
}

int KVDGroupDetailViewController::numberOfRows(platform::TableView&, int section)
{
    if (section == 0)
        return 1;
    return theTeam_ ? int(theTeam_->projects().size()) : 0;
}

std::shared_ptr<platform::TableViewCell> KVDGroupDetailViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    // The same cell object each time, outside the reuse queue, so the actions and icon settings
    // made in viewDidLoad survive every reload.
    if (path.section == 0)
        return headerCell_;
    auto cell = table.dequeueReusableCell(kTeamProjectCell);
    if (!cell) {
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, kTeamProjectCell);
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        cell->setSeparatorInset({ 0, 14, 0, 0 });
    }
    // theTeam_ is not tested here because section 1 exists only while there is a team with
    // projects.
    const auto& projects = theTeam_->projects();
    // An index past the end gives a null project and a blank row. The conditional yields a
    // temporary, which the reference keeps alive to the end of the method.
    const auto& project = std::size_t(path.row) < projects.size() ? projects[std::size_t(path.row)] : nullptr;
    cell->textLabel()->setText(project ? project->projectName() : std::string());
    return cell;
}

std::optional<double> KVDGroupDetailViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    return path.section == 0 ? KVDGroupDetailHeaderCell::kHeight : kProjectRowHeight;
}

std::optional<double> KVDGroupDetailViewController::heightForHeader(platform::TableView&, int section)
{
    // 0.01 leaves no visible gap above the member row, which has no caption; viewForHeader returns
    // null for it.
    return section == 0 ? kTeamThinHeight : kProjectHeaderHeight;
}

std::optional<double> KVDGroupDetailViewController::heightForFooter(platform::TableView&, int)
{
    return kTeamThinHeight;
}

std::shared_ptr<platform::View> KVDGroupDetailViewController::viewForHeader(platform::TableView& table, int section)
{
    if (section == 0)
        return nullptr;
    auto header = std::make_shared<platform::View>(platform::Rect(0, 0, table.bounds().width(), kProjectHeaderHeight));
    // The left edge of 14 matches the separator inset of the project rows and the margin inside
    // the header cell.
    auto label = std::make_shared<platform::Label>(platform::Rect(14, 0, 200, kProjectHeaderHeight));
    label->setFont(platform::Font::systemFont(12));
    label->setTextColor(platform::Color::white(0.4));
    label->setText(kProjectsTitle);
    header->addSubview(label);
    return header;
}

void KVDGroupDetailViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    // The member row is not a way into anything by itself, and a row index is checked against the
    // current projects because load() may have swapped the team since the table was drawn.
    if (path.section != 1 || !theTeam_ || std::size_t(path.row) >= theTeam_->projects().size())
        return;
    // A project for which no board is returned opens nothing.
    if (auto board = KVDKanbanViewController::instanceWithModel(theTeam_->projects()[std::size_t(path.row)]))
        openViewController(board);
}
