/*
 * Loads the owner and followers of a customer, draws them in a two-section table and sends changes
 * back. viewDidLoad takes a record handed in or fetches one. Both ways end in showRecord, which
 * fills userIds_, ownerUser_ and the two rights and has populate rebuild the grid, while layoutUI
 * sets the title. An add or removal changes userIds_ after the server has answered without a
 * message, then update marks isChanged_, which viewWillDisappear reads to call refresh_. An owner
 * change runs from picker to alert to request and ends in ownerChanged. Request callbacks hold the
 * screen weakly, so a late answer finds nothing to touch.
 */
#include "crm/customers/CrmJointPeopleCreateViewController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/Avatars/OAProfileIconRectView.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "approvals/ReviewActionRules.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactBookViewController.h"
#include "contacts/QZContactDoc.h"
#include "contacts/QZDepartment.h"
#include "crm/customers/CrmCustomerDetailController.h"
#include "crm/customers/CrmCustomerRowCells.h"
#include "crm/customers/CrmCustomerSlidingViewController.h"
#include "crm/customers/CrmScreenRequests.h"
#include "crm/sales/CrmOpportunityDetailController.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/net/QueryEncoding.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

// The screens an owner change leaves: the customer's own and those that
// showed it.
bool isCustomerScreen(const platform::ViewController& screen)
{
    // The casts match derived classes too. ownerChanged uses the first match in the navigation
    // stack as the point where it cuts.
    return dynamic_cast<const CrmCustomerDetailController*>(&screen)
        || dynamic_cast<const CrmOpportunityDetailController*>(&screen)
        || dynamic_cast<const CrmCustomerSlidingViewController*>(&screen);
}

// Replaces the first occurrence as plain text, not as a printf conversion, so "%lu" and "%@" both
// work with string values. A format without the placeholder comes back unchanged.
std::string replacePlaceholder(std::string format, const std::string& placeholder, const std::string& value)
{
    if (const auto at = format.find(placeholder); at != std::string::npos)
        format.replace(at, placeholder.size(), value);
    return format;
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A user the grid may show: the directory knows him with a name.
std::shared_ptr<QPAddressBookUser> namedUser(const std::string& userId)
{
    // An empty id skips the lookup. Callers use the result as a filter, so an id the directory
    // can't name gets neither a tile nor a place in the title's count.
    auto user = userId.empty() ? nullptr : QPAddressBookUser::getUserWithId(userId);
    return user && !user->userID().empty() && !user->fullName().empty() ? user : nullptr;
}

// A missing user or thumbnail gives an empty string rather than a bare "/small", which lets
// cellForRow test for empty and keep the default picture.
std::string avatarURL(const std::shared_ptr<QPAddressBookUser>& user)
{
    const std::string thumbnail = user ? user->thumbnail() : std::string();
    return thumbnail.empty() ? std::string() : thumbnail + "/small";
}

} // namespace

// --- Grid ---

CrmJointGridLayout::CrmJointGridLayout(double width)
{
    // Whole points are used from here on. Width 414 gives usable 394, five tiles of 70 and a spare
    // of 44. A width below one tile still gives one per row, which keeps the divisions in height
    // and frameOf away from zero.
    const int usable = std::max(0, int(std::floor(width - 2 * kMargin)));
    perRow_ = std::max(1, usable / int(kTile));
    // What the row leaves over, a third of it between tiles as the product
    // spaces them, but never so much that the row runs past the margin.
    const int spare = usable % int(kTile);
    // For width 414 a third of the spare is 14, but four gaps of 14 need 56 of the 44 left, so the
    // cap brings the gap to 11. The step is then 81 and the fifth tile ends at 4 * 81 + 10 + 70 =
    // 404, exactly at the right margin. With a single tile per row there is no gap to cap and no
    // division by zero.
    int gap = spare / 3;
    if (perRow_ > 1)
        gap = std::min(gap, spare / (perRow_ - 1));
    step_ = kTile + gap;
}

double CrmJointGridLayout::height(std::size_t tiles) const
{
    // Rounds up to full rows: 7 tiles at five per row give (7 + 4) / 5 = 2 rows and a height of
    // 180. No tiles give no rows, leaving just the two margins, 20.
    const std::size_t rows = (tiles + std::size_t(perRow_) - 1) / std::size_t(perRow_);
    return double(rows) * kRowHeight + 2 * kMargin;
}

platform::Rect CrmJointGridLayout::frameOf(std::size_t index) const
{
    // Must use the same perRow_ as height, or tiles would land below the frame that populate sets.
    // At width 414, index 6 is column 1, row 1, so its origin is 91, 90.
    const auto column = index % std::size_t(perRow_);
    const auto row = index / std::size_t(perRow_);
    return { double(column) * step_ + kMargin, double(row) * kRowHeight + kMargin, kTile, kTile };
}

std::string crmJointDepartmentText(const std::vector<std::string>& departmentIds, const std::string& organizationId,
    const std::function<std::string(const std::string&)>& parentOf,
    const std::function<std::string(const std::string&)>& nameOf)
{
    // Filters first, so that the parent test below sees neither the organisation nor repeated ids,
    // and the order of the input is kept.
    std::vector<std::string> listed;
    for (const auto& id : departmentIds)
        if (!id.empty() && id != organizationId && !contains(listed, id))
            listed.push_back(id);
    std::string text;
    for (const auto& id : listed) {
        // Looks one level up only. With A the parent of B and B the parent of C, a list of A and C
        // keeps both, while a list of A, B and C keeps just C.
        const bool isParent = std::any_of(listed.begin(), listed.end(),
            [&](const std::string& other) { return other != id && parentOf(other) == id; });
        if (isParent)
            continue;
        // A department without a name is skipped before the separator is added, so the text has no
        // doubled or leading "、". Its parent has been dropped by then all the same, as the parent
        // test doesn't look at names.
        const std::string name = nameOf(id);
        if (name.empty())
            continue;
        if (!text.empty())
            text += "、";
        text += name;
    }
    return text;
}

// --- Screen ---

CrmJointPeopleCreateViewController::CrmJointPeopleCreateViewController() = default;

CrmJointPeopleCreateViewController::~CrmJointPeopleCreateViewController() = default;

// Relies on shared_from_this, so the screen must already be owned by a shared_ptr. It can't be
// called from the constructor.
std::shared_ptr<CrmJointPeopleCreateViewController> CrmJointPeopleCreateViewController::self()
{
    return std::static_pointer_cast<CrmJointPeopleCreateViewController>(shared_from_this());
}

void CrmJointPeopleCreateViewController::registerScreen()
{
    ScreenFactoryRegistry::registerFactory<CrmJointPeopleRequest>("CrmJointPeopleCreateViewController",
        [](const CrmJointPeopleRequest& request) {
            // Only the customer id and the refresh callback come from the request. The record
            // stays empty, so viewDidLoad asks the server unless setJointFollowupDic is called
            // before the view loads.
            auto screen = std::make_shared<CrmJointPeopleCreateViewController>();
            screen->setCustomerId(request.customerId);
            screen->setRefresh(request.refresh);
            return screen;
        });
}

// Every request path starts here, and callers send nothing when it is empty. An unset or negative
// id gives no path; zero is accepted, and 42 gives "customer/42".
std::optional<std::string> CrmJointPeopleCreateViewController::customerPath() const
{
    if (!customerId_ || *customerId_ < 0)
        return std::nullopt;
    return "customer/" + std::to_string(*customerId_);
}

void CrmJointPeopleCreateViewController::loadView()
{
    QZViewController::loadView();
    const double width = platform::Screen::main().width();
    tableView_ = std::make_shared<platform::TableView>(view()->bounds(), platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setBackgroundColor(platform::Color::rgb(242, 244, 248));
    tableView_->setTableFooterView(std::make_shared<platform::View>());
    tableView_->setAccessibilityIdentifier("CrmJointPeople.table");
    view()->addSubview(tableView_);
    // One grid view serves the screen for its whole life. It isn't added to the table here:
    // cellForRow puts it into the second section's cell. The height of one row is provisional
    // until populate sets the real one.
    headSetView_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, CrmJointGridLayout::kRowHeight));
    headSetView_->setBackgroundColor(platform::Color::whiteColor());
    headSetView_->setAccessibilityIdentifier("CrmJointPeople.grid");
}

void CrmJointPeopleCreateViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    tableView_->setDataSource(self());
    tableView_->setDelegate(self());
    if (jointFollowupDic_.is_object() && !jointFollowupDic_.empty()) {
        // A record handed in: shown as it is, without asking the server.
        std::vector<std::string> ids;
        // Ids may be strings or whole numbers, other kinds are skipped. dump turns the number 17
        // into "17", but on a string it would keep the quotes, hence the separate get.
        for (const auto& id : jsonArrayAtPath(jointFollowupDic_, "principals"))
            if (id.is_string() || id.is_number_integer())
                ids.push_back(id.is_string() ? id.get<std::string>() : id.dump());
        showRecord(jointFollowupDic_, ids, jsonStringAtPath(jointFollowupDic_, "isModifyJoint") == "1",
                   jsonStringAtPath(jointFollowupDic_, "isModifyOwner") == "1");
        layoutUI();
        return;
    }
    loadJointPeople();
}

void CrmJointPeopleCreateViewController::loadJointPeople()
{
    // Without a usable customer id no request goes out; the title is still set, with a count of
    // whatever is held, which is 0 on a new screen.
    const auto path = customerPath();
    if (!path) {
        layoutUI();
        return;
    }
    showHudInView(view());
    std::weak_ptr<CrmJointPeopleCreateViewController> weak = self();
    apiRequest(*path + "/joint/view", ApiRequestMethod::GET, Json::object(),
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // Comes before the result is looked at, so the progress display goes away on failure
            // as well as on success.
            hideHudInView(screen->view());
            if (message || !data.is_object()) {
                AlertBox::showMessage(message.value_or(""), kMessageSeconds);
            } else {
                const Json item = jsonDictionaryAtPath(data, "item");
                std::vector<std::string> ids;
                // Here the principals are objects carrying "principalId", unlike the plain ids of
                // a record handed in. Both forms are reduced to a list of strings before
                // showRecord.
                for (const auto& principal : jsonArrayAtPath(item, "principals"))
                    ids.push_back(jsonStringAtPath(principal, "principalId"));
                const Json operations = jsonArrayAtPath(data, "operations");
                // The rights come from "operations", which stands beside "item" in the answer, not
                // inside it. A code counts when an entry is exactly that string; a missing list
                // grants nothing and leaves the screen read-only.
                const auto grants = [&operations](const char* code) {
                    return std::find(operations.begin(), operations.end(), Json(code)) != operations.end();
                };
                screen->jointFollowupDic_ = item;
                screen->showRecord(item, ids, grants(kJointChangeCode), grants(kOwnerChangeCode));
            }
            screen->layoutUI();
        });
}

void CrmJointPeopleCreateViewController::showRecord(const Json& item, const std::vector<std::string>& principalIds,
                                                    bool modifyJoint, bool modifyOwner)
{
    // Replaces the old list rather than adding to it, so a second load doesn't double the
    // followers. Unnamed users and repeats are dropped here, and later code relies on userIds_
    // holding each id once.
    userIds_.clear();
    for (const auto& id : principalIds)
        if (namedUser(id) && !contains(userIds_, id))
            userIds_.push_back(id);
    isModifyJoint_ = modifyJoint;
    isModifyOwner_ = modifyOwner;
    const std::string owner = jsonStringAtPath(item, "owner");
    // The owner isn't put through namedUser: one the directory knows without a name still gets the
    // owner row and counts in the title.
    ownerUser_ = owner.empty() ? nullptr : QPAddressBookUser::getUserWithId(owner);
    populate();
}

void CrmJointPeopleCreateViewController::layoutUI()
{
    // The title counts the owner with the followers: two followers and an owner give "联合跟进人(3)".
    // The "+" and "-" tiles don't count, as userIds_ never holds them.
    const bool hasOwner = ownerUser_ && !ownerUser_->userID().empty();
    setTitle(replacePlaceholder(kTitleFormat, "%lu", std::to_string(userIds_.size() + (hasOwner ? 1 : 0))));
}

std::vector<std::string> CrmJointPeopleCreateViewController::displayList() const
{
    // Works on a copy, so the markers reach the grid but never userIds_ or a request. Three
    // followers give an editor five entries and anyone else three.
    std::vector<std::string> list = userIds_;
    if (isModifyJoint_) {
        list.emplace_back(kAddMarker);
        list.emplace_back(kDeleteMarker);
    }
    return list;
}

// Until confirmOwner has set managerId_, everybody may be removed. Both the badges and
// onMemberDelete ask this, so the picture and the action agree.
bool CrmJointPeopleCreateViewController::canDeleted(const std::string& userId) const
{
    return managerId_.empty() || userId != managerId_;
}

void CrmJointPeopleCreateViewController::populate()
{
    // The grid view exists from loadView on. A call before that draws nothing, though the lists
    // keep their new values.
    if (!headSetView_)
        return;
    // Walks a copy, because taking a view out changes the list being walked. The recognizers below
    // are copied for the same reason.
    for (const auto& subview : std::vector(headSetView_->subviews()))
        subview->removeFromSuperview();
    std::weak_ptr<CrmJointPeopleCreateViewController> weak = self();
    auto tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto screen = weak.lock())
            screen->tapOnBackground();
    });
    // populate runs after each change. Without this step the grid would gather one more tap
    // recognizer each time, and one tap would run tapOnBackground repeatedly.
    for (const auto& recognizer : std::vector(headSetView_->gestureRecognizers()))
        headSetView_->removeGestureRecognizer(recognizer.get());
    headSetView_->addGestureRecognizer(tap);
    iconsArray_.clear();

    const double width = platform::Screen::main().width();
    const CrmJointGridLayout grid(width);
    const auto list = displayList();
    // The frame is set before the table reloads at the end, since heightForRow reads the row
    // height from it. The markers are part of the list, so they are given room as well.
    headSetView_->setFrame({ 0, 0, width, grid.height(list.size()) });
    OAProfileIconRectView::registerInterface();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& id = list[i];
        const auto frame = grid.frameOf(i);
        // Marker tiles are plain views and don't enter iconsArray_, so setIsDeleting puts no
        // delete badge on "+" or "-".
        if (id == kAddMarker || id == kDeleteMarker) {
            const bool add = id == kAddMarker;
            auto tile = std::make_shared<platform::View>(frame);
            auto button = std::make_shared<platform::Button>(platform::Rect(13, 9, 40, 40));
            button->setBackgroundImage(bundleImage(add ? "im_add_picture" : "im_delete_picture"));
            button->setAccessibilityIdentifier(add ? "CrmJointPeople.add" : "CrmJointPeople.delete");
            button->addTarget(platform::ControlEvent::TouchDown, [weak, add](platform::Control&) {
                auto screen = weak.lock();
                if (!screen)
                    return;
                if (add)
                    screen->addUser();
                else
                    screen->deleteUser();
            });
            tile->addSubview(button);
            headSetView_->addSubview(tile);
            continue;
        }
        const auto user = namedUser(id);
        auto tile = std::make_shared<OAProfileIconRectView>(frame);
        tile->nameLabel()->setText(user ? user->fullName() : std::string());
        tile->setUserData(id);
        tile->setAccessibilityIdentifier("CrmJointPeople.user." + id);
        auto placeholder = bundleImage("man100");
        tile->avatarView()->setImage(placeholder);
        qrb::setImageWithURL(tile->avatarView(), user ? user->thumbnail() : std::string(), ImageScaleSmall, placeholder);
        tile->avatarView()->setCornerRadius(OAProfileIconRectView::kAvatarSide / 2);
        tile->avatarView()->setClipsToBounds(true);
        tile->setOnClick([id] { openProfileForId(id); });
        tile->setOnDeleteClick([weak, id] {
            if (auto screen = weak.lock())
                screen->onMemberDelete(id);
        });
        // New tiles take over the current mode. Delete mode thus survives the rebuild after a
        // removal, and an editor can take out several followers in a row.
        tile->setShowDeleteBadge(isDeleting_ && canDeleted(id));
        headSetView_->addSubview(tile);
        iconsArray_.push_back(std::move(tile));
    }
    if (tableView_)
        tableView_->reloadData();
}

// The common end of a successful add or removal. isChanged_ must be set here and not in populate,
// which also runs on the first load, where nothing has changed.
void CrmJointPeopleCreateViewController::update()
{
    isChanged_ = true;
    layoutUI();
    populate();
}

// Changes the badges on the tiles in place, with no rebuild or reload. populate reads the same
// flag for tiles it makes later.
void CrmJointPeopleCreateViewController::setIsDeleting(bool on)
{
    isDeleting_ = on;
    for (const auto& tile : iconsArray_)
        if (canDeleted(tile->userData()))
            tile->setShowDeleteBadge(on);
}

// The "-" tile is a switch: the first tap turns delete mode on, the next turns it off. The removal
// itself starts from a tile's badge and goes through onMemberDelete.
void CrmJointPeopleCreateViewController::deleteUser()
{
    if (isModifyJoint_)
        setIsDeleting(!isDeleting_);
}

void CrmJointPeopleCreateViewController::tapOnBackground()
{
    setIsDeleting(false);
}

// --- Adding ---

void CrmJointPeopleCreateViewController::addUser()
{
    // Delete mode ends before the checks, so a tap on "+" leaves it even while an earlier add is
    // still waiting.
    setIsDeleting(false);
    if (!isModifyJoint_ || adding_)
        return;
    auto picker = QZContactBookViewController::createWithSelectedIdsForGroupSelected({}, {}, {});
    // Followers, the user picked as owner and the present owner are gathered without repeats. The
    // picker gets them as its fixed selection, and the callback holds its own copy to tell new
    // picks from these.
    std::vector<std::string> fixed = userIds_;
    if (!managerId_.empty() && !contains(fixed, managerId_))
        fixed.push_back(managerId_);
    if (ownerUser_ && !ownerUser_->userID().empty() && !contains(fixed, ownerUser_->userID()))
        fixed.push_back(ownerUser_->userID());
    picker->setSelNoChanged(std::vector<ContactBook::Stuff>(fixed.begin(), fixed.end()));
    picker->setScreenTitle(kAddPickerTitle);
    picker->setSelectMode(QZContactBookViewController::kSelectModePicking);
    picker->setSelGroup(false);
    std::weak_ptr<CrmJointPeopleCreateViewController> weak = self();
    picker->setComplectoinBlock([weak, fixed](const std::vector<std::string>& users, const std::vector<std::string>&,
                                              const std::vector<std::string>&) {
        auto screen = weak.lock();
        if (!screen)
            return;
        // The fixed people are ticked in the picker but are followers (or
        // the owner) already: only the others are sent.
        std::vector<std::string> picked;
        for (const auto& id : users)
            if (!id.empty() && !contains(fixed, id) && !contains(picked, id))
                picked.push_back(id);
        screen->sendJointAdd(picked);
    });
    addPicker_ = picker;
    if (auto navigation = navigationController())
        navigation->pushViewController(picker, true);
    else
        openViewController(picker);
}

void CrmJointPeopleCreateViewController::sendJointAdd(const std::vector<std::string>& picked)
{
    const auto path = customerPath();
    if (adding_ || !path)
        return;
    // The pop comes before the empty check, so confirming with nobody new still closes the picker.
    // It names this screen as the target, which also removes anything else stacked above it.
    if (auto navigation = navigationController())
        navigation->popToViewController(this, true);
    if (picked.empty())
        return;
    // Set only once a request is certain to follow. Set before the returns above, it would stay
    // true with no answer to clear it, and adding would be blocked for good.
    adding_ = true;
    QZContactDoc::instance().synchronizeContact();
    std::weak_ptr<CrmJointPeopleCreateViewController> weak = self();
    // The nested braces make a JSON object: picks a and b are sent as {"principalIds":["a","b"]}.
    apiRequest(*path + "/joint", ApiRequestMethod::POST, Json { { "principalIds", picked } },
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            screen->adding_ = false;
            if (message) {
                AlertBox::showMessage(*message, kMessageSeconds);
                return;
            }
            // The server's "items" decide who is added, not the local picks. Entries that are
            // neither strings nor whole numbers become empty text, which namedUser turns away.
            std::vector<std::string> ids;
            for (const auto& id : jsonArrayAtPath(data, "items")) {
                const std::string text = id.is_string() ? id.get<std::string>() : (id.is_number_integer() ? id.dump() : "");
                if (namedUser(text) && !contains(ids, text) && !contains(screen->userIds_, text))
                    ids.push_back(text);
            }
            // New followers go in front: with a and b shown and c and a returned, the grid becomes
            // c, a, b. The checks above keep userIds_ free of repeats.
            ids.insert(ids.end(), screen->userIds_.begin(), screen->userIds_.end());
            screen->userIds_ = std::move(ids);
            screen->update();
        });
}

// --- Removing ---

void CrmJointPeopleCreateViewController::onMemberDelete(const std::string& userId)
{
    const auto path = customerPath();
    // removing_ holds the ids with a removal on its way. A second tap on the same follower sends
    // nothing, while different followers can be removed side by side.
    if (!path || !isModifyJoint_ || userId.empty() || !canDeleted(userId) || contains(removing_, userId))
        return;
    removing_.push_back(userId);
    std::weak_ptr<CrmJointPeopleCreateViewController> weak = self();
    apiRequest(*path + "/joint?principalId=" + platform::percentEncode(userId), ApiRequestMethod::DELETE, Json(),
        [weak, userId](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // Cleared before the message is looked at, so a failed removal can be tried again. The
            // follower leaves userIds_ only on success, and until then his tile stays.
            std::erase(screen->removing_, userId);
            if (message) {
                AlertBox::showMessage(*message, kMessageSeconds);
                return;
            }
            // The list may have been replaced by a load while the request was out, so the id is
            // looked up again instead of trusting an earlier position.
            if (const auto it = std::find(screen->userIds_.begin(), screen->userIds_.end(), userId); it != screen->userIds_.end())
                screen->userIds_.erase(it);
            screen->update();
        });
}

// --- Owner ---

void CrmJointPeopleCreateViewController::showOwnerList()
{
    if (!isModifyOwner_)
        return;
    auto picker = QZContactBookViewController::createWithSelectedIdsForGroupSelected({}, {}, {});
    picker->setScreenTitle(kOwnerPickerTitle);
    picker->setSelectMode(QZContactBookViewController::kSelectModePicking);
    picker->setSelMulti(false);
    picker->setSelGroup(false);
    picker->setNeedFavorite(false);
    const std::string owner = ownerUser_ ? ownerUser_->userID() : std::string();
    if (!owner.empty())
        picker->setSelNoChanged({ ContactBook::Stuff(owner) });
    std::weak_ptr<CrmJointPeopleCreateViewController> weak = self();
    // Only the picker's first confirmation with somebody picked counts.
    auto answered = std::make_shared<bool>(false);
    picker->setComplectoinBlock([weak, owner, answered](const std::vector<std::string>& users,
                                                        const std::vector<std::string>&, const std::vector<std::string>&) {
        auto screen = weak.lock();
        if (!screen || *answered)
            return;
        // The present owner is a fixed selection and may come back among the users, so he is
        // passed over. A confirmation with nobody else leaves the flag unset, and the picker can
        // still answer later.
        const auto picked = std::find_if(users.begin(), users.end(),
            [&owner](const std::string& id) { return !id.empty() && id != owner; });
        if (picked == users.end())
            return;
        *answered = true;
        screen->confirmOwner(*picked);
    });
    ownerPicker_ = picker;
    if (auto navigation = navigationController())
        navigation->pushViewController(picker, true);
    else
        openViewController(picker);
    tableView_->reloadData();
}

void CrmJointPeopleCreateViewController::confirmOwner(const std::string& pickedId)
{
    const auto user = QPAddressBookUser::getUserWithId(pickedId);
    // Set at the pick, before the alert is answered. From here canDeleted refuses this user and
    // addUser treats him as fixed.
    managerId_ = pickedId;
    managerFullname_ = user ? user->fullName() : std::string();
    auto alert = platform::AlertController::create("", replacePlaceholder(kConfirmOwnerFormat, "%@", managerFullname_),
                                                   platform::AlertControllerStyle::Alert);
    std::weak_ptr<CrmJointPeopleCreateViewController> weak = self();
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel, [weak](platform::AlertAction&) {
        auto screen = weak.lock();
        if (!screen)
            return;
        // Cancelling also closes the picker, by going back to this screen.
        if (auto navigation = screen->navigationController())
            navigation->popToViewController(screen.get(), true);
    }));
    alert->addAction(platform::AlertAction::create("确认", platform::AlertActionStyle::Default, [weak, user](platform::AlertAction&) {
        auto screen = weak.lock();
        if (!screen)
            return;
        // The progress display sits on the picker's view, as the picker is still in front.
        // onChangeManager's answer takes it down, so both must use the same view.
        if (auto picker = screen->ownerPicker())
            showHudInView(picker->view());
        // The hand-over starts off the main thread as it always has; the
        // request and everything it shows belong to the main thread, so it
        // hops straight back there.
        performBlockOnBackground([weak, user] {
            platform::DispatchQueue::main().async([weak, user] {
                if (auto s = weak.lock()) {
                    s->onChangeManager(user);
                    s->layoutUI();
                }
            });
        });
    }));
    if (auto top = topMostViewController())
        top->presentViewController(alert, true);
}

// Sends the id percent-encoded in the query, with no body. changingOwner_ lets one hand-over run
// at a time and is cleared on either outcome, so a failure can be retried from the picker, which
// stays open.
void CrmJointPeopleCreateViewController::onChangeManager(const std::shared_ptr<QPAddressBookUser>& user)
{
    const auto path = customerPath();
    const std::string userId = user ? user->userID() : std::string();
    if (!path || userId.empty() || changingOwner_)
        return;
    changingOwner_ = true;
    std::weak_ptr<CrmJointPeopleCreateViewController> weak = self();
    apiRequest(*path + "/owner?principalId=" + platform::percentEncode(userId), ApiRequestMethod::PUT, Json(),
        [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            screen->changingOwner_ = false;
            if (auto picker = screen->ownerPicker())
                hideHudInView(picker->view());
            if (message) {
                AlertBox::showMessage(*message, kMessageSeconds);
                return;
            }
            screen->ownerChanged();
        });
}

void CrmJointPeopleCreateViewController::ownerChanged()
{
    AlertBox::showMessage(kOwnerChanged, kMessageSeconds);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(kApprovalListKey);
    if (auto navigation = navigationController()) {
        // Works on a copy of the stack and sets it back in one step. The search starts at the
        // bottom: with a list, a customer detail and this screen stacked, the cut falls at the
        // detail and the list remains. With no customer screen in the stack, nothing is changed.
        auto stack = navigation->viewControllers();
        const auto first = std::find_if(stack.begin(), stack.end(),
            [](const std::shared_ptr<platform::ViewController>& screen) { return screen && isCustomerScreen(*screen); });
        if (first != stack.end()) {
            stack.erase(first, stack.end());
            navigation->setViewControllers(std::move(stack), true);
        }
    }
    // The block captures nothing from the screen, which has usually left the stack by the time the
    // delay ends, so the notification is posted regardless.
    performBlockOnMainThreadAfterDelay([] { platform::NotificationCenter::defaultCenter().post(kCustomerChanged); },
                                       kCustomerChangedDelay);
}

void CrmJointPeopleCreateViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    if (!isChanged_ || !refresh_)
        return;
    const auto navigation = navigationController();
    // Opening a picker on top makes this screen disappear too, but it is still in the stack then,
    // and refresh_ must wait. Having no navigation controller counts as having left.
    const bool stillStacked = navigation && std::any_of(navigation->viewControllers().begin(),
        navigation->viewControllers().end(), [this](const auto& screen) { return screen.get() == this; });
    if (!stillStacked) {
        // Calls a copy, so the function stays alive while it runs even if the callback sets a new
        // refresh_ or lets go of the screen.
        auto refresh = refresh_;
        refresh();
    }
}

// --- Table ---

std::string CrmJointPeopleCreateViewController::departmentText() const
{
    if (!ownerUser_ || ownerUser_->userID().empty())
        return {};
    auto& doc = QZContactDoc::instance();
    // A department the directory doesn't know gives an empty parent and an empty name. The empty
    // parent matches nothing, as empty ids were left out of the list, and the empty name is
    // skipped.
    return crmJointDepartmentText(doc.getUserDepartments(ownerUser_->userID()), QZContactDoc::getCompanyId(),
        [&doc](const std::string& id) {
            const auto department = doc.getDepartWithId(id);
            return department ? department->parentId() : std::string();
        },
        [&doc](const std::string& id) {
            const auto department = doc.getDepartWithId(id);
            return department ? department->fullName() : std::string();
        });
}

std::shared_ptr<platform::TableViewCell> CrmJointPeopleCreateViewController::cellForRow(platform::TableView& table,
                                                                                       const platform::IndexPath& path)
{
    if (path.section == 0) {
        auto cell = std::dynamic_pointer_cast<CrmOwnerFollowUpPeopleCell>(
            table.dequeueReusableCell(CrmOwnerFollowUpPeopleCell::kIdentifier));
        if (!cell)
            cell = std::make_shared<CrmOwnerFollowUpPeopleCell>();
        std::weak_ptr<CrmJointPeopleCreateViewController> weak = self();
        // A reused cell still carries the targets of its last use. Without this one tap would open
        // several pickers; the avatar button below is cleared for the same reason.
        cell->changeOwner()->removeAllTargets();
        cell->changeOwner()->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto screen = weak.lock())
                screen->showOwnerList();
        });
        cell->changeOwner()->setHidden(!isModifyOwner_);
        // The row's button carries no words of its own.
        cell->changeOwner()->setTitle("变更");
        cell->changeOwner()->setTitleColor(platform::Color::rgb(40, 136, 229));
        cell->changeOwner()->titleLabel()->setFont(platform::Font::systemFont(14));
        cell->changeOwner()->setAccessibilityIdentifier("CrmJointPeople.changeOwner");
        // The handler below keeps this id by value, so it opens the profile of the owner shown
        // when the cell was filled.
        const std::string ownerId = ownerUser_ ? ownerUser_->userID() : std::string();
        auto avatar = cell->avatrIcon();
        avatar->setDefaultImage(bundleImage("man100"));
        if (const auto url = avatarURL(ownerUser_); !url.empty())
            avatar->setImageURL(url);
        avatar->button()->removeAllTargets();
        avatar->button()->addTarget(platform::ControlEvent::TouchUpInside, [ownerId](platform::Control&) {
            if (!ownerId.empty())
                openProfileForId(ownerId);
        });
        cell->name()->setText(ownerUser_ ? ownerUser_->fullName() : std::string());
        cell->department()->setText(departmentText());
        return cell;
    }
    // Built new each time instead of dequeued. The single grid view moves from its old cell into
    // this one, and a view can have just one parent.
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "jointGridCell");
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    if (headSetView_) {
        headSetView_->removeFromSuperview();
        cell->contentView()->addSubview(headSetView_);
    }
    return cell;
}

std::optional<double> CrmJointPeopleCreateViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    if (path.section == 0)
        return kOwnerRowHeight;
    // Follows the frame set by populate, so a change in the number of rows reaches the table only
    // with the reloadData that ends populate.
    return headSetView_ ? headSetView_->frame().height() : CrmJointGridLayout::kRowHeight;
}

std::shared_ptr<platform::View> CrmJointPeopleCreateViewController::viewForHeader(platform::TableView& table, int section)
{
    auto header = std::make_shared<platform::View>(platform::Rect(0, 0, table.bounds().width(), kHeaderHeight));
    header->setBackgroundColor(platform::Color::rgb(242, 244, 248));
    auto label = std::make_shared<platform::Label>(platform::Rect(10, 2, table.bounds().width() - 20, 20));
    label->setFont(platform::Font::boldSystemFont(14));
    label->setTextColor(platform::Color::rgb(139, 144, 151));
    label->setBackgroundColor(platform::Color::clear());
    label->setText(section == 0 ? kOwnerSection : kJointSection);
    header->addSubview(label);
    return header;
}
