/*
 * Shows the user's projects as a table of sections built from one server reply. A load starts when
 * the view is made, on each later appearance and when the create screen runs its refresh block.
 * The answer goes to takeLoad, which turns a good reply into sections through sectionsFor and
 * swaps them into allProjects_. The table callbacks and the empty label read that vector, so both
 * are refreshed after the swap. A too-old answer sets tooOld_, which nothing here clears and which
 * keeps the add button off.
 */
#include "projects/KVDProjectListViewController.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/QRBLowVersionView.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "projects/KVDCreatProjectViewController.h"
#include "projects/KVDKanbanViewController.h"
#include "projects/KVDProjectCell.h"
#include "projects/KVDSearchProjectViewController.h"
#include "projects/KVDTomato.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/KVDProjectTeam.h"
#include "tasks/TaskValues.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace {

constexpr double kProjectListSearchHeight = 44;
constexpr double kProjectListMessageSeconds = 1;

} // namespace

KVDProjectListViewController::KVDProjectListViewController() = default;

// The table and the search bar may be held elsewhere and outlive this object, so their links back
// to it are cut first. Both are null if the view was never loaded.
KVDProjectListViewController::~KVDProjectListViewController()
{
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
    if (searchBar_)
        searchBar_->setDelegate({});
}

KVDProjectListViewController::Sections KVDProjectListViewController::sectionsFor(const std::shared_ptr<const Json>& reply)
{
    // Static because sections may point into it: with a null reply, the pointers made by part own
    // nothing, so what they point at must outlast this call.
    static const Json none;
    const Json& data = reply ? *reply : none;
    // Each section holds its part of the reply, which the reply keeps alive.
    auto part = [&reply](const Json& member) { return std::shared_ptr<const Json>(reply, &member); };
    Sections sections { KVDTomato::title(kStarredTitle, part(memberOf(data, "stars"))),
                        KVDTomato::title(kPersonalTitle, part(memberOf(data, "personal"))) };
    // Starred and personal are already in the list, so a reply without a team array still gives
    // two sections, even if both are empty.
    const Json& teams = memberOf(data, "team");
    if (!teams.is_array())
        return sections;
    for (const auto& dict : teams) {
        if (!dict.is_object())
            continue;
        // Made without a title just to count the rows; the titled section over the same projects
        // is built at the end, once the team has passed both tests.
        auto projects = KVDTomato::title(std::string(), part(memberOf(dict, "projects")));
        if (projects->count() == 0)
            continue;
        // A team is shown only when every project of it has an id: read
        // from the dictionaries, which is where the projects take it from.
        bool allValid = true;
        // Entries that are empty or not objects do not count against the team. Two projects with
        // ids and one {} keep it, while two with ids and one non-empty object without an id drop
        // the whole team.
        for (const auto& project : memberOf(dict, "projects"))
            if (project.is_object() && !project.empty())
                allValid = allValid && !qrbModelIdOf(project).empty();
        if (!allValid)
            continue;
        // The team's own fields without its projects, which the section makes.
        Json teamOnly = Json::object();
        // Leaving the project list out spares a copy of every project when the team is needed here
        // just for its name.
        for (auto it = dict.begin(); it != dict.end(); ++it)
            if (it.key() != "projects")
                teamOnly.emplace(it.key(), it.value());
        const auto team = QRBModel::objectWithDictionary<KVDProjectTeam>(teamOnly);
        sections.push_back(KVDTomato::title(team ? team->teamName() : std::string(), part(memberOf(dict, "projects"))));
    }
    return sections;
}

void KVDProjectListViewController::viewDidLoad()
{
    KVDViewController::viewDidLoad();
    // The search bar sits at the top of the view: under the navigation bar
    // it could be neither seen nor touched.
    setEdgesForExtendedLayout(platform::RectEdge::None);
    setTitle(kTitle);
    // The button is stored in this screen, so a handler with a strong pointer to the screen would
    // form a cycle and neither would be freed.
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<KVDProjectListViewController>(weak.lock()); };
    addButton_ = std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Add, [self](platform::BarButtonItem&) {
        if (auto screen = self())
            screen->addButtonClicked();
    });
    navigationItem().setRightBarButtonItem(addButton_);
    auto me = std::static_pointer_cast<KVDProjectListViewController>(sharedFromThis());
    const platform::Rect bounds = view()->bounds();
    searchBar_ = std::make_shared<platform::SearchBar>(platform::Rect(0, 0, bounds.width(), kProjectListSearchHeight));
    searchBar_->setBorderWidth(1);
    searchBar_->setBorderColor(platform::Color::rgb(236, 238, 238));
    searchBar_->setDelegate(std::static_pointer_cast<platform::SearchBarDelegate>(me));
    searchBar_->searchField()->setAccessibilityIdentifier("KVDProjectListViewController.search");
    view()->addSubview(searchBar_);
    tableView_ = addGroundTable(*this,
        platform::Rect(0, kProjectListSearchHeight, bounds.width(), bounds.height() - kProjectListSearchHeight), platform::TableViewStyle::Plain, platform::TableViewCellSeparatorStyle::SingleLine);
    auto empty = std::make_shared<platform::Label>(tableView_->frame());
    empty->setText(kEmptyText);
    empty->setTextAlignment(platform::TextAlignment::Center);
    empty->setTextColor(platform::Color::white(0.6));
    emptyCell_ = empty;
    view()->addSubview(emptyCell_);
    loadProjects();
}

void KVDProjectListViewController::viewDidAppear(bool animated)
{
    KVDViewController::viewDidAppear(animated);
    // viewDidLoad has already asked for the list before the first appearance, so only later ones
    // ask again. Coming back from a board therefore refreshes the rows.
    if (!firstTimePresent_)
        loadProjects();
    firstTimePresent_ = false;
}

void KVDProjectListViewController::loadProjects()
{
    auto me = std::static_pointer_cast<KVDProjectListViewController>(sharedFromThis());
    // The reply is handled even when the list has been left meanwhile.
    KVDProjectManager::sharedManager().queryAllProjectsReplyThenDo(
        [me](const std::shared_ptr<const Json>& reply, const std::optional<std::string>& message, StatusKind kind) {
            me->takeLoad(reply, message, kind);
        });
}

// Too old is tested first and returns early, so it wins over a message and leaves the rows and the
// empty label as they were.
void KVDProjectListViewController::takeLoad(const std::shared_ptr<const Json>& reply,
                                            const std::optional<std::string>& message, StatusKind kind)
{
    if (kind == kStatusKindTooOld) {
        if (!tooOld_)
            QRBLowVersionView::showInView(view());
        tooOld_ = true;
        addButton_->setEnabled(false);
        return;
    }
    // A failed load keeps the sections already shown. The button and the empty label are still
    // updated below, so a first load that fails shows the empty text.
    if (message) {
        AlertBox::showMessage(*message, kProjectListMessageSeconds);
    } else {
        // The sections shown until now (a large organisation's reply and
        // its projects) are let go of off the main thread.
        if (auto shown = std::exchange(allProjects_, sectionsFor(reply)); !shown.empty())
            platform::releaseOnGlobalQueue(std::move(shown));
        tableView_->reloadData();
    }
    // Once too old, always too old: a later answer never turns it back on.
    addButton_->setEnabled(!tooOld_);
    updateEmptyCell();
}

// Counts rows, not sections, because starred and personal are present even with nothing in them:
// two sections of 0 rows show the label, and one project in any section hides it.
void KVDProjectListViewController::updateEmptyCell()
{
    bool anyRow = false;
    for (const auto& section : allProjects_)
        anyRow = anyRow || section->count() > 0;
    emptyCell_->setHidden(anyRow);
}

void KVDProjectListViewController::addButtonClicked()
{
    if (tooOld_)
        return;
    auto create = std::make_shared<KVDCreatProjectViewController>();
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    create->setRefreshBlock([weak] {
        if (auto screen = std::static_pointer_cast<KVDProjectListViewController>(weak.lock()))
            screen->loadProjects();
    });
    openViewController(create);
}

int KVDProjectListViewController::numberOfSections(platform::TableView&)
{
    return int(allProjects_.size());
}

int KVDProjectListViewController::numberOfRows(platform::TableView&, int section)
{
    return section >= 0 && std::size_t(section) < allProjects_.size() ? int(allProjects_[std::size_t(section)]->count()) : 0;
}

std::shared_ptr<platform::TableViewCell> KVDProjectListViewController::cellForRow(platform::TableView& table,
                                                                                   const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<KVDProjectCell>(table.dequeueReusableCell(KVDProjectCell::kReuseIdentifier));
    if (!cell) {
        // The rows share one star picture, looked up once per list.
        if (!starImage_)
            starImage_ = bundleImage(KVDProjectCell::kStarImage);
        cell = std::make_shared<KVDProjectCell>(starImage_);
    }
    // A negative section becomes a huge size_t and fails this test too. The row is not tested
    // here; it has to be below the count that numberOfRows gave.
    if (std::size_t(path.section) < allProjects_.size())
        cell->setProject(allProjects_[std::size_t(path.section)]->objectAtIndexedSubscript(std::size_t(path.row)));
    return cell;
}

std::optional<double> KVDProjectListViewController::heightForRow(platform::TableView&, const platform::IndexPath&)
{
    return KVDProjectCell::kHeight;
}

std::optional<double> KVDProjectListViewController::heightForHeader(platform::TableView&, int section)
{
    // A section without rows gets 0.1 instead of 20, so an empty starred section leaves no visible
    // band above the personal one.
    const bool rows = section >= 0 && std::size_t(section) < allProjects_.size() && allProjects_[std::size_t(section)]->count() > 0;
    return rows ? kHeaderHeight : kEmptyHeaderHeight;
}

std::optional<double> KVDProjectListViewController::heightForFooter(platform::TableView&, int)
{
    return kEmptyHeaderHeight;
}

std::shared_ptr<platform::View> KVDProjectListViewController::viewForHeader(platform::TableView& table, int section)
{
    auto header = std::make_shared<platform::View>(platform::Rect(0, 0, table.bounds().width(), kHeaderHeight));
    // The label stays 20 high even when heightForHeader gives 0.1, and clipping keeps an empty
    // section's title from showing over what lies below.
    header->setClipsToBounds(true);
    auto label = std::make_shared<platform::Label>(platform::Rect(14, 0, 200, kHeaderHeight));
    label->setFont(platform::Font::systemFont(12));
    label->setTextColor(platform::Color::white(0.5));
    if (section >= 0 && std::size_t(section) < allProjects_.size())
        label->setText(allProjects_[std::size_t(section)]->title());
    header->addSubview(label);
    return header;
}

void KVDProjectListViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    if (std::size_t(path.section) >= allProjects_.size())
        return;
    // Starred and personal entries come unchecked: one without an id has no
    // board to open, and the tap does nothing.
    auto project = allProjects_[std::size_t(path.section)]->objectAtIndexedSubscript(std::size_t(path.row));
    if (auto board = KVDKanbanViewController::instanceWithModel(project))
        openViewController(board);
}

// The bar acts as a button: returning false keeps it from starting to edit, and the search screen
// opened here is told to show the keyboard itself.
bool KVDProjectListViewController::searchBarShouldBeginEditing(platform::SearchBar&)
{
    auto search = std::make_shared<KVDSearchProjectViewController>();
    search->setType(SubSearchViewController::kProjectType);
    search->setNeedFilter(false);
    search->setNeedShowKeyBoard(true);
    openViewControllerAnimated(search, true);
    return false;
}
