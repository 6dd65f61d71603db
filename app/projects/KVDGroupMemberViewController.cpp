/*
 * Lists the members of a container in one table and search hits in a second, with a single object
 * serving both as data source and delegate. viewWillAppear takes a fresh copy of the members and
 * drops the prepared search rows; typing runs filterMembers, which rebuilds the hits. membersOf
 * then picks the right list for whichever table is asking, so counting, drawing and tapping agree.
 * Adding is offered only to a user the container lets change members.
 */
#include "projects/KVDGroupMemberViewController.h"

#include <algorithm>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/views/SearchBarCommon.h"
#include "SDK/customViews/AlertBox.h"
#include "contacts/MLSCircleRemoteImageButtonContactBook.h"
#include "contacts/QZContactDoc.h"
#include "platform/ui/Application.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "projects/KVDMemberContainerText.h"
#include "projects/KVDProjectMemberDetailViewController.h"
#include "tasks/KVDProjectMemberContainer.h"
#include "tasks/KVDSelectMemberManager.h"

namespace {

// Centred in the row: 13 above, 40 for the avatar and 13 below make 66.
constexpr double kMemberAvatarSide = 40;

// A member row: avatar, name, and the leader mark at the right.
class KVDMemberCell : public platform::TableViewCell {
public:
    // The identifier must equal the one cellForRow dequeues with, or no cell would be reused.
    KVDMemberCell() : platform::TableViewCell(platform::TableViewCellStyle::Default, "KVDMemberCell")
    {
        thumbButton = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(14, 13, kMemberAvatarSide, kMemberAvatarSide));
        namelabel = std::make_shared<platform::Label>();
        namelabel->setFont(platform::Font::systemFont(16));
        namelabel->setTextColor(platform::Color::rgb(51, 51, 51));
        titleLabel = std::make_shared<platform::Label>();
        titleLabel->setFont(platform::Font::systemFont(13));
        titleLabel->setTextColor(platform::Color::white(0.55));
        titleLabel->setTextAlignment(platform::TextAlignment::Right);
        contentView()->addSubview(thumbButton);
        contentView()->addSubview(namelabel);
        contentView()->addSubview(titleLabel);
    }
    void prepareForReuse() override
    {
        platform::TableViewCell::prepareForReuse();
        // Drops the previous row's handler along with whatever it captured.
        thumbButton->tapBlock = nullptr;
        namelabel->setText({});
    }
    void layoutSubviews() override
    {
        platform::TableViewCell::layoutSubviews();
        const double width = contentView()->bounds().width();
        // At a width of 320 the name gets 320 - 66 - 110 = 144, from 66 to 210, and the mark takes
        // 210 to 306, which leaves a right margin of 14.
        namelabel->setFrame({ 66, 0, width - 66 - 110, KVDGroupMemberViewController::kRowHeight });
        titleLabel->setFrame({ width - 110, 0, 96, KVDGroupMemberViewController::kRowHeight });
    }
    std::shared_ptr<MLSCircleRemoteImageButton> thumbButton;
    std::shared_ptr<platform::Label> namelabel;
    std::shared_ptr<platform::Label> titleLabel;
};

} // namespace

void KVDGroupMemberViewController::viewDidLoad()
{
    KVDViewController::viewDidLoad();
    setEdgesForExtendedLayout(platform::RectEdge::None);
    // The title and the page event are settled here once, so the container has to be set before
    // the view loads.
    if (dataModel_) {
        setTitle(kvd_chineseDescription(*dataModel_));
        trackEvent(kvd_isProjectContainer(*dataModel_) ? kProjectPageCode : kTeamPageCode);
    }
    tableView_ = addGroundTable(*this, view()->bounds(), platform::TableViewStyle::Plain, platform::TableViewCellSeparatorStyle::SingleLine);
    // Every row is as high: a list of thousands is not measured row by row
    // before its first frame.
    tableView_->setRowHeight(kRowHeight);
    tableView_->setEstimatedRowHeight(kRowHeight);
    // sharedFromThis needs the screen to be owned by a shared pointer already. The delegate and
    // data source links made from it below are weak, so they don't keep the screen alive.
    auto self = std::static_pointer_cast<KVDGroupMemberViewController>(sharedFromThis());

    searchBar_ = std::make_shared<platform::SearchBar>(platform::Rect(0, 0, view()->bounds().width(), 44));
    searchBar_->setPlaceholder(kSearchPlaceholder);
    searchBar_->setAccessibilityIdentifier("memberSearchBar");
    tableView_->setTableHeaderView(searchBar_);
    searchDisplay_ = platform::SearchDisplayController::create(searchBar_, self);
    searchDisplay_->setDelegate(std::weak_ptr<platform::SearchDisplayDelegate>(self));
    searchDisplay_->setSearchBarDelegate(std::weak_ptr<platform::SearchBarDelegate>(self));
    // The results table calls the same methods as the main one. They tell the two apart by the
    // table passed in.
    searchDisplay_->setSearchResultsDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    searchDisplay_->setSearchResultsDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    searchDisplay_->searchResultsTableView()->setBackgroundColor(groundColor());
}

void KVDGroupMemberViewController::viewWillDisappear(bool animated)
{
    KVDViewController::viewWillDisappear(animated);
    // A member opened from the results comes back to the whole list.
    if (searchDisplay_ && searchDisplay_->isActive())
        searchDisplay_->setActive(false, false);
}

const Contact::List& KVDGroupMemberViewController::membersOf(const platform::TableView& table) const
{
    // Compares addresses, not content. Before viewDidLoad has created searchDisplay_, any table
    // counts as the main one. The result is a reference to a member list, so it must not be held
    // across a new search or appearance.
    const bool results = searchDisplay_ && &table == searchDisplay_->searchResultsTableView().get();
    return results ? foundMembers_ : allMembers_;
}

void KVDGroupMemberViewController::filterMembers(const std::string& text)
{
    // Members come from the project's answer, which carries no pinyin: the
    // search works it out from the names, once per showing of the list.
    if (searchRows_.size() != allMembers_.size()) {
        // Size is the only test of whether the prepared rows still fit. A changed list of equal
        // length would pass it, which is why viewWillAppear clears the rows.
        searchRows_.clear();
        for (const auto& member : allMembers_) {
            // Works on a copy, so the shared contact keeps its own fields. A null member becomes a
            // blank contact instead of being skipped, which keeps searchRows_[i] and
            // allMembers_[i] about the same person.
            auto row = std::make_shared<Contact>(member ? *member : Contact());
            // Only an empty field is reset; pinyin that came with the contact is kept.
            if (row->pinyinName().empty())
                row->setPinyinName(std::nullopt);
            if (row->firstPinyin().empty())
                row->setFirstPinyin(std::nullopt);
            searchRows_.push_back(std::move(row));
        }
    }
    // Lowers A to Z only, so "Wang" becomes "wang". The bytes of Chinese characters in UTF-8 lie
    // outside that range and pass through unchanged.
    std::string lower = text;
    for (auto& c : lower)
        c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    // "138" counts as digits; "wang", "a1" and an empty text do not. The last two arguments of the
    // match below are therefore always opposite.
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Rebuilt from nothing at each change of text, so deleting a letter brings members back. Hits
    // keep the order of allMembers_.
    foundMembers_.clear();
    for (std::size_t i = 0; i < allMembers_.size(); ++i)
        if (allMembers_[i] && QZContactDoc::isMatchContact(*searchRows_[i], text, lower, digits, !digits))
            foundMembers_.push_back(allMembers_[i]);
}

bool KVDGroupMemberViewController::shouldReloadTableForSearchString(platform::SearchDisplayController&, const std::string& text)
{
    // Must come before the return: true makes the results table reload, and it then reads
    // foundMembers_.
    filterMembers(text);
    return true;
}

void KVDGroupMemberViewController::searchBarTextDidBeginEditing(platform::SearchBar& bar)
{
    // The colour lasts while the bar is being edited; the matching end method takes it away by
    // passing no colour.
    insertBGColor(bar, platform::Color { 0.157, 0.608, 0.941, 1 });
}

void KVDGroupMemberViewController::searchBarTextDidEndEditing(platform::SearchBar& bar)
{
    insertBGColor(bar, std::nullopt);
}

void KVDGroupMemberViewController::searchDisplayControllerWillBeginSearch(platform::SearchDisplayController&)
{
    // The status bar style belongs to the whole application, not to this screen, so the end of the
    // search has to set LightContent again.
    platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::Default);
}

void KVDGroupMemberViewController::searchDisplayControllerWillEndSearch(platform::SearchDisplayController&)
{
    platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::LightContent);
}

void KVDGroupMemberViewController::viewWillAppear(bool animated)
{
    KVDViewController::viewWillAppear(animated);
    // Read at each appearance, not once at load, so members added in the picker or changed in a
    // detail screen show on return.
    allMembers_ = dataModel_ ? dataModel_->allMembersInfo() : Contact::List();
    searchRows_.clear();
    // A search still active at this point would otherwise keep hits taken from the former list.
    if (searchDisplay_ && searchDisplay_->isActive())
        filterMembers(searchBar_->text());
    if (dataModel_ && dataModel_->canChangeMembers(QZUser::currentUser().userId())) {
        // The button is held by this screen's navigation item, so a strong capture in its handler
        // would keep the screen alive for good.
        std::weak_ptr<KVDGroupMemberViewController> weak = std::static_pointer_cast<KVDGroupMemberViewController>(sharedFromThis());
        auto add = std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Add, [weak](platform::BarButtonItem&) {
            if (auto screen = weak.lock())
                screen->addingRightButtonAction();
        });
        styleBarButtonItem(*add);
        navigationItem().setRightBarButtonItem(add);
    } else {
        // Removes a button from an earlier appearance when the user may no longer change members.
        navigationItem().setRightBarButtonItem(nullptr);
    }
    if (tableView_)
        tableView_->reloadData();
}

std::shared_ptr<platform::TableViewCell> KVDGroupMemberViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Both an empty reuse queue and a cell of another type give null, and then a new cell is made.
    auto cell = std::dynamic_pointer_cast<KVDMemberCell>(table.dequeueReusableCell("KVDMemberCell"));
    if (!cell)
        cell = std::make_shared<KVDMemberCell>();
    const auto& members = membersOf(table);
    if (std::size_t(path.row) >= members.size())
        return cell;
    const auto& member = members[std::size_t(path.row)];
    qrb::qrb_setContact(*cell->thumbButton, member);
    cell->thumbButton->tapBlock = nullptr;
    cell->namelabel->setText(member ? member->displayName() : std::string());
    // Asked of the container, since the role depends on the project or team and not on the contact
    // alone.
    const bool leader = dataModel_ && member && dataModel_->roleForMember(*member) == KVDProjectMemberContainer::kRoleLeader;
    cell->titleLabel->setText(dataModel_ ? kvd_chineseDescription(*dataModel_) + KVDProjectMemberContainer::kLeaderTitle : std::string());
    // Set for every row in both directions, because a reused cell may come from a leader's row.
    cell->titleLabel->setHidden(!leader);
    cell->setSeparatorInset({ 0, 14, 0, 0 });
    cell->setShowsSeparator(true, platform::Color::rgb(224, 224, 224));
    return cell;
}

std::shared_ptr<platform::View> KVDGroupMemberViewController::viewForHeader(platform::TableView& table, int)
{
    auto header = std::make_shared<platform::View>(platform::Rect(0, 0, table.bounds().width(), 25));
    auto label = std::make_shared<platform::Label>(platform::Rect(14, 0, table.bounds().width() - 28, 25));
    // 14 is left free on each side, so a 320 wide table gives a label of 292.
    label->setFont(platform::Font::systemFont(12));
    label->setTextColor(platform::Color::white(0.4));
    label->setText(dataModel_ ? kvd_chineseDescription(*dataModel_) + KVDProjectMemberContainer::kParticipatorTitle : std::string());
    header->addSubview(label);
    return header;
}

void KVDGroupMemberViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    // The member the row shows, whether from the whole list or the results.
    const auto& members = membersOf(table);
    // Without a container there is nothing for the detail screen to work on, so the tap only
    // clears the selection.
    if (!dataModel_ || std::size_t(path.row) >= members.size())
        return;
    auto detail = std::make_shared<KVDProjectMemberDetailViewController>();
    detail->setDataModel(dataModel_);
    detail->setSelectUser(members[std::size_t(path.row)]);
    openViewController(detail);
}

void KVDGroupMemberViewController::addingRightButtonAction()
{
    // The callback below captures nothing, so an answer that arrives after this screen is gone can
    // still show its message.
    if (!dataModel_)
        return;
    // The picker stays open on a refusal: the user must hear why. On
    // success the list reads the container again as it shows.
    KVDSelectMemberManager::selectMemberForMemberContainerStuffAndSendToServer(dataModel_,
        [](const std::optional<Contact::List>&, const std::optional<std::string>& message, StatusKind) {
            if (message)
                AlertBox::showMessage(*message, 1);
        });
}
