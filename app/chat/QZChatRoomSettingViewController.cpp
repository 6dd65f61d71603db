/*
 * Shows and edits the settings of one chat: its members, name, do-not-disturb and pinned switches,
 * and the way out of it. The factory picks the screen by thread type, fills it in and pushes it.
 * After loading, the stored conversation is shown first, and the server's answer then replaces it
 * where the store is incomplete or ownership matters. Both paths set the member list and flags,
 * then takeKind, then populate and the footer, because the later steps read what the earlier ones
 * set. Changes go to the server first and reach the local fields only after success; other screens
 * hear of them through notifications.
 */
#include "chat/QZChatRoomSettingViewController.h"

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/NavigationAddition.h"
#include "chat/QZChatRoom.h"
#include "chat/QZOneOneSettingViewController.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "contacts/QPAddressBookUser.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/net/QueryEncoding.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewCell.h"
#include "shell/QZPlaceholderViewController.h"
#include "store/LocalCache.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr double kSettingsDismissHeight = 80;
constexpr double kSettingsSingleQuitHeight = 20;

std::string chatPath(const std::string& id)
{
    return "chats/" + platform::percentEncode(id);
}

bool answeredOk(const std::optional<std::string>& message, const std::optional<std::string>& status)
{
    // Success needs both no message and a status of "0". A missing status compares unequal to "0",
    // so it counts as a failure.
    return !message && status == "0";
}

void showSettingsFailure(const std::optional<std::string>& message, double seconds)
{
    // The fallback text appears only when no message came at all, for instance when just the
    // status was bad.
    AlertBox::showMessage(message.value_or("未知错误"), seconds);
}

// "pinned" and "notify" as the server or the store give them: numbers,
// booleans or digit texts; anything else counts as absent.
std::optional<long long> settingsFlag(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer() || value.is_number_unsigned())
        return value.get<long long>();
    // Fractions are cut off, so 1.0 and 1.9 both give 1.
    if (value.is_number_float())
        return static_cast<long long>(value.get<double>());
    if (value.is_string()) {
        const auto text = value.get<std::string>();
        // Without this check atoll would turn a text such as "yes" into 0, and an absent flag
        // would look like one switched off. "1" gives 1, while "" and "yes" give no value.
        if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos)
            return std::nullopt;
        return std::atoll(text.c_str());
    }
    return std::nullopt;
}

std::vector<std::string> settingsIds(const Json& array)
{
    std::vector<std::string> ids;
    if (!array.is_array())
        return ids;
    // Ids may arrive as texts or numbers: ["a", 42, null] gives "a" and "42". Strings are taken
    // with get, because dump would put quotation marks around them. Other kinds of element are
    // dropped.
    for (const auto& element : array) {
        if (element.is_string())
            ids.push_back(element.get<std::string>());
        else if (element.is_number())
            ids.push_back(element.dump());
    }
    return ids;
}

} // namespace

QZChatRoomSettingViewController::QZChatRoomSettingViewController() = default;

// One set of hooks shared by all the settings screens, created on first use and returned by
// reference so that it can be filled in from outside. A hook may be unset, so each use here tests
// it before calling.
QZChatRoomSettingViewController::Directory& QZChatRoomSettingViewController::directory()
{
    static Directory hooks;
    return hooks;
}

// --- Class operations ---

std::shared_ptr<QZChatRoomSettingViewController> QZChatRoomSettingViewController::SettingViewControllerWithThread(
    const std::shared_ptr<Thread>& thread, const std::shared_ptr<QZChatRoom>& chatRoomController, const std::shared_ptr<Status>& markStatus)
{
    // Returns null for a missing thread or a type other than the four handled below, and nothing
    // is pushed in that case.
    if (!thread)
        return nullptr;
    std::shared_ptr<QZChatRoomSettingViewController> screen;
    if (thread->isTargetType("1") || thread->isTargetType("11")) {
        screen = std::make_shared<QZChatRoomSettingViewController>();
    } else if (thread->isTargetType("2") || thread->isTargetType("7")) {
        auto oneOne = std::make_shared<QZOneOneSettingViewController>();
        oneOne->setUserIds({ thread->targetId(), currentUserId() });
        // The block is stored in the settings screen and may run after the room has closed, so it
        // holds the room weakly. If the room is still there, it switches to the new group, which
        // is given type "1" like other group threads.
        std::weak_ptr<QZChatRoom> room = chatRoomController;
        oneOne->setCreateGroupCompletionBlock([room](const std::string& groupId, const std::string& groupName) {
            auto group = std::make_shared<Thread>();
            group->setTargetId(groupId);
            group->setTargetType("1");
            group->setTitle(groupName);
            if (auto shown = room.lock())
                shown->setThread(group);
        });
        screen = oneOne;
    } else {
        return nullptr;
    }
    // These are set before the push because loading looks the chat up by groupId_, both in the
    // store and on the server.
    screen->setGroupId(thread->targetId());
    screen->setThread(thread);
    screen->setMarkStatus(markStatus);
    // Without a room or its navigation controller the screen is still returned, just not shown,
    // and pushing it is left to the caller.
    if (chatRoomController)
        if (auto navigation = chatRoomController->navigationController())
            navigation->pushViewController(screen, true);
    return screen;
}

// Joins the names of up to three members other than the current user, skipping ids the address
// book does not know.
std::string QZChatRoomSettingViewController::defaultGroupName(const std::vector<std::string>& userIds)
{
    std::string name;
    int names = 0;
    const auto me = currentUserId();
    for (const auto& id : userIds) {
        if (id == me)
            continue;
        auto user = QPAddressBookUser::getUserWithId(id);
        if (!user || user->userID().empty())
            continue;
        name += user->fullName();
        if (++names == 3) {
            // The size counts the current user as well. Five ids including one's own leave four
            // others, so three names give "A B C ..."; with four ids the result is "A B C".
            if (userIds.size() >= 5)
                name += " ...";
            break;
        }
        name += " ";
    }
    return name;
}

void QZChatRoomSettingViewController::createGroup(const std::vector<std::string>& userIds, std::function<void(const Json* result)> successBlcok)
{
    const auto name = defaultGroupName(userIds);
    const auto count = userIds.size();
    // The block is told of the outcome once: null on failure, or a result built from the new id,
    // the name that was sent and the number of ids passed in.
    QZClient::instance().requestWithAPI("chats", ApiRequestMethod::POST, Json { { "userIds", userIds }, { "fullname", name } },
        [name, count, successBlcok](const Json& data, const std::optional<std::string>&, const std::optional<std::string>& status) {
            if (!successBlcok)
                return;
            const auto groupId = isDictionary(data) ? jsonStringAtPath(data, "groupId") : std::string();
            // A success status without a groupId is treated as a failure too, since the caller
            // could not open the group.
            if (status != "0" || groupId.empty()) {
                successBlcok(nullptr);
                return;
            }
            const Json result { { "groupId", groupId }, { "groupName", name }, { "groupMemberCount", std::to_string(count) } };
            // The result lives on this lambda's stack, so the block must copy what it needs and
            // not keep the pointer.
            successBlcok(&result);
        });
}

// Changes a single field of the chat; the name, do-not-disturb and pinned edits all go through
// here, each with its own key.
void QZChatRoomSettingViewController::group4(const std::string& groupId, const std::string& key, const Json& value, ApiCompletion block)
{
    apiRequest(chatPath(groupId), ApiRequestMethod::PUT, Json { { key, value } }, std::move(block));
}

// --- Set-up and loading ---

std::shared_ptr<QZChatRoomSettingViewController> QZChatRoomSettingViewController::selfPtr()
{
    return std::static_pointer_cast<QZChatRoomSettingViewController>(sharedFromThis());
}

bool QZChatRoomSettingViewController::isOneOneScreen() const
{
    // The factory may have created the one-to-one subclass, and the shared grid code has to tell
    // the two apart at run time.
    return dynamic_cast<const QZOneOneSettingViewController*>(this) != nullptr;
}

void QZChatRoomSettingViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    isDeleting_ = false;
    isAdmin_ = QPAddressBookUser::getUserWithId(currentUserId())->isAdmin();
    attachBackButtonTitle(*this, "返回");
    setTitle(kTitle);
    auto root = view();
    tableView_ = std::make_shared<platform::TableView>(root->bounds(), platform::TableViewStyle::Grouped);
    tableView_->setBackgroundColor(platform::Color::rgb(242, 244, 248));
    auto self = selfPtr();
    // The screen owns the table, so the table gets weak pointers back; strong ones would keep the
    // two alive for each other.
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    root->addSubview(tableView_);
    setHeader();
    tableView_->setTableFooterView(std::make_shared<platform::View>());
    std::weak_ptr<QZChatRoomSettingViewController> weak = self;
    // Loading starts after viewDidLoad has returned. The weak pointer lets a screen closed in the
    // meantime go without loading.
    performBlockOnMainThreadAfterDelay([weak] {
        if (auto strong = weak.lock())
            strong->delayLoad();
    }, 0.01);
}

void QZChatRoomSettingViewController::setHeader()
{
    const double width = platform::Screen::main().width();
    headView_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, kMemberRowHeight + 2));
    headView_->setBackgroundColor(platform::Color::whiteColor());
    moreUsersView_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, kMemberRowHeight));
    memberNum_ = std::make_shared<platform::Label>(platform::Rect(15, 0, width - 130, kMemberRowHeight));
    memberNum_->setFont(platform::Font::systemFont(16));
    // The count is whatever userIds_ holds at this moment; reloadHeadSetView writes it again once
    // members are loaded.
    memberNum_->setText(memberNumText());
    moreUsersView_->addSubview(memberNum_);
    moreBtn_ = std::make_shared<platform::Button>(platform::Rect(width - 115, 0, 100, kMemberRowHeight));
    moreBtn_->setTitle("查看全部 >");
    moreBtn_->setTitleColor(platform::Color::rgb(150, 150, 150));
    moreBtn_->setAccessibilityIdentifier("QZChatRoomSettingViewController.more");
    std::weak_ptr<QZChatRoomSettingViewController> weak = selfPtr();
    moreBtn_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->moreAction();
    });
    moreUsersView_->addSubview(moreBtn_);
    // The owner's way into delete mode.
    deleteBtn_ = std::make_shared<platform::Button>(platform::Rect(width - 175, 0, 60, kMemberRowHeight));
    deleteBtn_->setTitle("删除");
    deleteBtn_->setTitleColor(platform::Color::rgb(150, 150, 150));
    deleteBtn_->setAccessibilityIdentifier("QZChatRoomSettingViewController.delete");
    // Hidden until reloadHeadSetView finds that the current user owns the group, which is not
    // known before the data has been read.
    deleteBtn_->setHidden(true);
    deleteBtn_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->deleteUser();
    });
    moreUsersView_->addSubview(deleteBtn_);
    headView_->addSubview(moreUsersView_);

    headSetView_ = OAUserIconsCollectionView::create(OAUserIconsCollectionView::kSettingTypeChat);
    // The grid starts with no height. The header grows later, when
    // refreshParentViewFrameWithHeight is called with the height the grid needs.
    headSetView_->setFrame(platform::Rect(0, kMemberRowHeight + 2, width, 0));
    headSetView_->setUserSource(std::weak_ptr<OAUserIconsCollectionViewDataSource>(selfPtr()));
    headSetView_->setRefreshDelegate(std::weak_ptr<OAUserIconsCollectionViewRefreshDelegate>(selfPtr()));
    headView_->addSubview(headSetView_);
    tableView_->setTableHeaderView(headView_);
}

void QZChatRoomSettingViewController::refreshParentViewFrameWithHeight(double height)
{
    auto header = tableView_ ? tableView_->tableHeaderView() : nullptr;
    // Heights of 8 or less are ignored, so the header keeps its present size instead of collapsing
    // around an empty grid.
    if (height <= 8 || !header)
        return;
    // The extra 50 leaves room for the member row above the grid: a grid of 120 gives a header of
    // 170. The header is then handed to the table again so that the rows below follow its new
    // height.
    header->setFrame(platform::Rect(0, 0, platform::Screen::main().width(), height + 50));
    tableView_->setTableHeaderView(header);
}

void QZChatRoomSettingViewController::delayLoad()
{
    auto shown = view();
    showHudInView(shown);
    std::weak_ptr<QZChatRoomSettingViewController> weak = selfPtr();
    // The store is read on the main thread and would block it, so the read waits for a later turn,
    // which gives the indicator a chance to be drawn first.
    performBlockOnMainThreadAfterDelay([weak, shown] {
        auto strong = weak.lock();
        if (!strong) {
            // The view is captured strongly, so the indicator can be taken down even when the
            // screen itself is already gone.
            hideHudInView(shown);
            return;
        }
        strong->updateFromLocal();
        hideHudInView(shown);
        // Who owns a chat group is the server's to say: the store's first
        // member is only a guess.
        const bool chatGroup = strong->isGroup_ && !strong->isDepart_;
        // The server is asked when the chat is a type "1" group, or when the store left members or
        // title empty. Other chats with complete stored data make no request.
        if (chatGroup || strong->userIds_.empty() || strong->groupTitle_.empty())
            strong->update();
    }, 0.01);
}

// Derives all the kind flags in one place so they cannot disagree. Type "11" counts as a group but
// is never owned here; type "1" is owned when ownerId is not empty and equals the current user's
// id. It must run before the header and footer are rebuilt, as both read isOwned_.
void QZChatRoomSettingViewController::takeKind(const std::string& targetType, const std::string& ownerId)
{
    targetType_ = targetType;
    isGroup_ = targetType == "1" || targetType == "11";
    isDepart_ = targetType == "11";
    isOwned_ = !isDepart_ && !ownerId.empty() && ownerId == currentUserId();
}

bool QZChatRoomSettingViewController::isQunzu(std::size_t index) const
{
    // ownerId_ is set only from a server answer. Until then the first member stands in for the
    // owner, the same guess updateFromLocal makes.
    if (!ownerId_.empty())
        return index < userIds_.size() && userIds_[index] == ownerId_;
    return index == 0;
}

void QZChatRoomSettingViewController::updateFromLocal()
{
    auto conversation = LocalCache::instance().queryMsgListItemForDetail(groupId_);
    if (!conversation)
        return;
    const auto targetId = conversation->targetId();
    std::vector<std::string> members;
    if (conversation->isGroup()) {
        // The hook, when set, supplies the group's member ids in place of the conversation's own
        // list.
        if (auto& flat = directory().flatMemberIds)
            members = flat(targetId);
        else
            members = conversation->members();
    } else if (auto user = QPAddressBookUser::getUserWithId(targetId); user && !user->userID().empty()) {
        members = { targetId };
    }
    // Returning before any field is changed leaves userIds_ and groupTitle_ as they were, and
    // delayLoad turns to the server if either is empty.
    if (conversation->title().empty() || members.empty())
        return;
    groupTitle_ = conversation->title();
    userIds_ = members;
    pinned_ = settingsFlag(conversation->pinned());
    notify_ = settingsFlag(conversation->notify());
    // The owner guess comes from the conversation's own list, not from the hook's ids, whose first
    // entry may be someone else. It goes only to takeKind; ownerId_ stays untouched for the server
    // to fill.
    const auto stored = conversation->members();
    takeKind(conversation->targetType(), stored.empty() ? std::string() : stored.front());
    populate(Json { { "data", { { "name", groupTitle_ } } } });
    createTableFooter();
}

void QZChatRoomSettingViewController::update()
{
    std::weak_ptr<QZChatRoomSettingViewController> weak = selfPtr();
    apiRequest(chatPath(groupId_), ApiRequestMethod::GET, nullptr,
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            // Failures are reported before the screen is checked, so the user sees the message
            // even after leaving.
            if (!answeredOk(message, status)) {
                showSettingsFailure(message, 2);
                return;
            }
            auto strong = weak.lock();
            if (!strong || !isDictionary(data))
                return;
            strong->groupTitle_ = jsonStringAtPath(data, "fullname");
            // The key is tested first because indexing a const JSON object with a missing key is
            // undefined in nlohmann::json. An absent field becomes null, which settingsIds turns
            // into an empty list and settingsFlag into no value.
            strong->userIds_ = settingsIds(data.contains("userIds") ? data["userIds"] : Json());
            strong->pinned_ = settingsFlag(data.contains("pinned") ? data["pinned"] : Json());
            strong->notify_ = settingsFlag(data.contains("notify") ? data["notify"] : Json());
            strong->ownerId_ = jsonStringAtPath(data, "ownerId");
            strong->takeKind(jsonStringAtPath(data, "targetType"), strong->ownerId_);
            strong->populate(Json { { "data", { { "name", strong->groupTitle_ } } } });
            strong->createTableFooter();
        });
}

void QZChatRoomSettingViewController::populate(const Json& dictionary)
{
    // Takes the title wrapped as data/name and redraws the header and the rows from it. userIds_
    // and isOwned_ must already be current, because the header reads them directly.
    data_ = std::make_shared<const Json>(dictionary);
    groupName_ = jsonStringAtPath(dictionary, "data/name");
    reloadHeadSetView();
    if (tableView_)
        tableView_->reloadData();
}

std::string QZChatRoomSettingViewController::memberNumText() const
{
    return "全部群成员 " + std::to_string(userIds_.size());
}

void QZChatRoomSettingViewController::reloadHeadSetView()
{
    if (memberNum_)
        memberNum_->setText(memberNumText());
    if (deleteBtn_) {
        // Hiding follows ownership, so a server answer that denies a locally guessed owner also
        // takes the button away.
        deleteBtn_->setHidden(!isOwned_);
        deleteBtn_->setTitle(isDeleting_ ? "完成" : "删除");
    }
    if (headSetView_)
        headSetView_->reloadData();
}

void QZChatRoomSettingViewController::createTableFooter()
{
    if (!tableView_)
        return;
    const double width = platform::Screen::main().width();
    // Tested before isGroup_ because type "11" sets both flags; in the other order such a chat
    // would get a button for leaving it.
    if (isDepart_) {
        tableView_->setTableFooterView(nullptr);
        return;
    }
    if (!isGroup_) {
        tableView_->setTableFooterView(std::make_shared<platform::View>(platform::Rect(0, 0, width, kSettingsSingleQuitHeight)));
        return;
    }
    // The owner's dismissView or a member's quitView, stretched to the width.
    auto footer = std::make_shared<platform::View>(platform::Rect(0, 0, width, kSettingsDismissHeight));
    auto button = std::make_shared<platform::Button>(platform::Rect(15, 20, width - 30, 44));
    button->setTitle(isOwned_ ? "删除并退出" : "退出该群");
    button->setBackgroundColor(platform::Color::rgb(230, 80, 70));
    button->setCornerRadius(4);
    button->setAccessibilityIdentifier(isOwned_ ? "QZChatRoomSettingViewController.dismiss" : "QZChatRoomSettingViewController.quit");
    std::weak_ptr<QZChatRoomSettingViewController> weak = selfPtr();
    button->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->quitAndDismiss();
    });
    footer->addSubview(button);
    tableView_->setTableFooterView(footer);
}

// --- Members ---

bool QZChatRoomSettingViewController::canDeleted(const std::string& userId) const
{
    // The current user leaves through the footer button instead of being removed from the grid.
    return userId != currentUserId();
}

void QZChatRoomSettingViewController::setIsDeleting(bool deleting)
{
    isDeleting_ = deleting;
    // The header reload changes the button between "删除" and "完成" and makes the grid ask again
    // which members get a badge.
    reloadHeadSetView();
    if (tableView_)
        tableView_->reloadData();
}

void QZChatRoomSettingViewController::deleteUser()
{
    if (isOwned_)
        setIsDeleting(!isDeleting_);
}

void QZChatRoomSettingViewController::addUser()
{
    // Delete mode ends before anything else, so the user does not come back from the picker to a
    // grid still showing badges. This happens even when no picker is set.
    setIsDeleting(false);
    auto& picker = directory().memberPicker;
    if (!picker)
        return;
    std::weak_ptr<QZChatRoomSettingViewController> weak = selfPtr();
    auto screen = picker("添加群组成员", userIds_, true, [weak](const std::vector<std::string>& picked) {
        if (auto strong = weak.lock())
            strong->addPickedUsers(picked);
    });
    if (auto navigation = navigationController(); navigation && screen)
        navigation->pushViewController(screen, true);
}

namespace {

// A change of the group's members: the loading indicator while it runs, the
// server's refusal shown, and `applied` on the screen once it succeeded.
void sendGroupMemberChange(std::weak_ptr<QZChatRoomSettingViewController> weak, const std::string& path,
    ApiRequestMethod method, const Json& body, std::function<void(QZChatRoomSettingViewController&)> applied)
{
    showGlobalLoading();
    apiRequest(path, method, body,
        [weak = std::move(weak), applied = std::move(applied)](const Json&, const std::optional<std::string>& message,
            const std::optional<std::string>& status) {
            // Comes before the outcome is looked at, so success, refusal and a closed screen all
            // clear the global indicator.
            hideGlobalLoading();
            if (!answeredOk(message, status)) {
                showSettingsFailure(message, 2);
                return;
            }
            if (auto strong = weak.lock())
                applied(*strong);
        });
}

} // namespace

void QZChatRoomSettingViewController::addPickedUsers(const std::vector<std::string>& pickedIds)
{
    std::vector<std::string> added;
    // Drops ids that are already members and repeats within the choice: with members a and b,
    // picking b, c, c sends only c.
    for (const auto& id : pickedIds)
        if (std::find(userIds_.begin(), userIds_.end(), id) == userIds_.end() && std::find(added.begin(), added.end(), id) == added.end())
            added.push_back(id);
    sendGroupMemberChange(selfPtr(), "group/" + platform::percentEncode(groupId_), ApiRequestMethod::POST,
        Json { { "userIds", added } }, [added](QZChatRoomSettingViewController& screen) {
            // The new ids are added at once for a quick display, and update then replaces the list
            // with the server's. Popping to this screen removes the picker, which stayed open
            // until the server agreed.
            screen.userIds_.insert(screen.userIds_.end(), added.begin(), added.end());
            screen.update();
            if (auto navigation = screen.navigationController())
                navigation->popToViewController(&screen, true);
        });
}

void QZChatRoomSettingViewController::onMemberDelete(const std::shared_ptr<QPAddressBookUser>& user)
{
    const auto id = user ? user->userID() : std::string();
    // An empty id would produce a DELETE path that names no member after the group.
    if (id.empty())
        return;
    sendGroupMemberChange(selfPtr(), "group/" + platform::percentEncode(groupId_) + "/" + platform::percentEncode(id),
        ApiRequestMethod::DELETE, nullptr, [id](QZChatRoomSettingViewController& screen) {
            auto& ids = screen.userIds_;
            ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
            screen.update();
        });
}

void QZChatRoomSettingViewController::moreAction()
{
    auto& memberList = directory().memberList;
    if (!memberList)
        return;
    std::weak_ptr<QZChatRoomSettingViewController> weak = selfPtr();
    // The list screen reports the ids it removed. They are only taken out of userIds_ here, with
    // no request for the removal itself, and update then fetches the server's state.
    auto screen = memberList(groupId_, isOwned_, [weak](const std::vector<std::string>& removed) {
        auto strong = weak.lock();
        if (!strong)
            return;
        auto& ids = strong->userIds_;
        for (const auto& id : removed)
            ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
        strong->update();
    });
    if (auto navigation = navigationController(); navigation && screen)
        navigation->pushViewController(screen, true);
}

// --- Leaving ---

void QZChatRoomSettingViewController::quitAndDismiss()
{
    std::weak_ptr<QZChatRoomSettingViewController> weak = selfPtr();
    // Fixed when the alert opens. An update arriving while it is shown may change isOwned_, but
    // the action taken still matches the wording the user confirmed.
    const bool owner = isOwned_;
    auto alert = platform::AlertController::create(owner ? "删除并退出" : "退出该群", owner ? "确定删除并退出吗？" : "确定退出该群吗？",
        platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    alert->addAction(platform::AlertAction::create(owner ? "删除并退出" : "退出", platform::AlertActionStyle::Default,
        [weak, owner](platform::AlertAction&) {
            auto strong = weak.lock();
            if (!strong)
                return;
            if (owner)
                strong->deleteGroupWithSuccessMessage("删除并退出成功");
            else
                strong->quitGroupWithSuccessMessage("退出成功");
        }));
    presentViewController(alert, true);
}

namespace {

void leaveChatGroup(const std::shared_ptr<QZChatRoomSettingViewController>& screen, const std::string& path, ApiRequestMethod method,
    const std::string& successText)
{
    auto shown = screen->view();
    showHudInView(shown);
    std::weak_ptr<QZChatRoomSettingViewController> weak = screen;
    // Shared by leaving and deleting, which differ only in path, method and success text. The view
    // is captured strongly so its indicator can be removed, the screen weakly so the request does
    // not keep it alive.
    QZClient::instance().requestWithAPI(path, method, nullptr,
        [weak, shown, successText](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            hideHudInView(shown);
            if (!answeredOk(message, status)) {
                showSettingsFailure(message, 1);
                return;
            }
            AlertBox::showMessage(successText, 1);
            // Posted even if the screen has closed meanwhile, since the thread has changed for the
            // rest of the app either way. Only the return to the root needs the screen.
            platform::NotificationCenter::defaultCenter().post(QZChatRoomSettingViewController::kThreadUpdateNotificationKey);
            if (auto strong = weak.lock())
                if (auto navigation = strong->navigationController())
                    navigation->popToRootViewController(true);
        });
}

} // namespace

void QZChatRoomSettingViewController::quitGroupWithSuccessMessage(const std::string& text)
{
    // Leaving posts to the chat's "/leave" path, while deleteGroupWithSuccessMessage sends DELETE
    // to the chat itself and so ends it for everyone.
    leaveChatGroup(selfPtr(), chatPath(groupId_) + "/leave", ApiRequestMethod::POST, text);
}

void QZChatRoomSettingViewController::deleteGroupWithSuccessMessage(const std::string& text)
{
    leaveChatGroup(selfPtr(), chatPath(groupId_), ApiRequestMethod::DELETE, text);
}

// --- Grid ---

bool QZChatRoomSettingViewController::userIconsCollectionViewNeedAddButton(OAUserIconsCollectionView&)
{
    // targetType_ is empty until the store or server has answered, so the thread's own type is
    // used before that. Type "7" never gets the add button, not even on the one-to-one screen.
    const auto type = !targetType_.empty() ? targetType_ : (thread_ ? thread_->targetType() : std::string());
    return (isOneOneScreen() || isOwned_) && type != "7";
}

bool QZChatRoomSettingViewController::userIconsCollectionViewNeedDeleteButton(OAUserIconsCollectionView&)
{
    return isOwned_ && !isOneOneScreen();
}

bool QZChatRoomSettingViewController::userIconsCollectionViewNeedDeleteBadgeForUser(OAUserIconsCollectionView&, const std::string& userId)
{
    // The user's own icon never carries a badge. An empty id skips this test and simply follows
    // delete mode.
    if (!userId.empty() && !canDeleted(userId))
        return false;
    return isDeleting_;
}

void QZChatRoomSettingViewController::userIconsCollectionViewOnClickOfUser(OAUserIconsCollectionView&, const std::string& userId)
{
    openProfileForId(userId);
}

void QZChatRoomSettingViewController::userIconsCollectionViewOnDeleteClickOfUser(OAUserIconsCollectionView&,
    const std::shared_ptr<QPAddressBookUser>& user)
{
    onMemberDelete(user);
}

// --- Table ---

std::shared_ptr<platform::View> QZChatRoomSettingViewController::viewForHeader(platform::TableView&, int)
{
    auto band = std::make_shared<platform::View>(platform::Rect(0, 0, platform::Screen::main().width(), kSectionHeaderHeight));
    band->setBackgroundColor(platform::Color::rgb(242, 244, 248));
    return band;
}

std::shared_ptr<platform::TableViewCell> QZChatRoomSettingViewController::switchCell(const platform::IndexPath& indexPath, int row)
{
    auto cell = std::make_shared<QZOptionTableViewCell>();
    cell->textLabel()->setFont(platform::Font::systemFont(16));
    cell->textLabel()->setText(row == 0 ? "消息免打扰" : "置顶聊天");
    cell->setIndexPath(indexPath);
    cell->setDelegate(std::weak_ptr<QZOptionTableViewCellDelegate>(selfPtr()));
    // The first row is the reverse of the stored flag: notify 1 means do-not-disturb is off, and
    // other stored values turn it on. Pinned is on only for 1. A flag that is absent shows either
    // switch as off.
    const bool on = row == 0 ? (notify_ && *notify_ != 1) : (pinned_ && *pinned_ == 1);
    cell->mySwitch()->setOn(on);
    cell->mySwitch()->setAccessibilityIdentifier(row == 0 ? "QZChatRoomSettingViewController.notify" : "QZChatRoomSettingViewController.pinned");
    return cell;
}

std::shared_ptr<platform::TableViewCell> QZChatRoomSettingViewController::cellForRow(platform::TableView&, const platform::IndexPath& indexPath)
{
    if (indexPath.section == 2)
        return switchCell(indexPath, indexPath.row);
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Value1);
    cell->textLabel()->setFont(platform::Font::systemFont(16));
    if (indexPath.section == 0) {
        cell->textLabel()->setText("群组名称");
        cell->detailTextLabel()->setText(groupName_);
        // The arrow and the selection style mirror didSelectRow, which lets only the owner open
        // the name editor.
        if (isOwned_) {
            cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
        } else {
            cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        }
    } else {
        cell->textLabel()->setText("群文档");
        cell->detailTextLabel()->setText("");
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    }
    return cell;
}

void QZChatRoomSettingViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    if (indexPath.section == 0 && isOwned_) {
        openRenameEditor();
    } else if (indexPath.section == 1) {
        auto files = QZPlaceholderViewController::screenOrPlaceholder("ThreadFileVC", groupId_, "群文档");
        if (auto navigation = navigationController())
            navigation->pushViewController(files, true);
    }
}

// --- Switches ---

void QZChatRoomSettingViewController::didTapSwitch(QZOptionTableViewCell& cell)
{
    auto control = cell.mySwitch();
    if (!control)
        return;
    const int row = cell.indexPath().row;
    const bool on = control->isOn();
    // Do-not-disturb on means notifications off.
    const bool value = row == 0 ? !on : on;
    const std::string key = row == 0 ? "notify" : "pinned";
    // Disabled until the answer arrives, so a second tap cannot send a competing change.
    control->setEnabled(false);
    // A table reload builds new cells, so the tapped switch may be gone by the time the server
    // answers.
    std::weak_ptr<platform::Switch> weakSwitch = control;
    std::weak_ptr<QZChatRoomSettingViewController> weak = selfPtr();
    group4(groupId_, key, value,
        [weak, weakSwitch, key, value, on](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            auto shown = weakSwitch.lock();
            if (shown)
                shown->setEnabled(true);
            if (!answeredOk(message, status)) {
                if (shown)
                    shown->setOn(!on, true);
                // The switch moved as soon as it was tapped, so a refusal first puts it back to
                // where it was and then says why.
                showSettingsFailure(message, 2);
                return;
            }
            auto strong = weak.lock();
            auto& center = platform::NotificationCenter::defaultCenter();
            if (key == "notify") {
                // The stored flag follows the server's acceptance, so a cell built later shows the
                // same state. Turning do-not-disturb on makes value false: notify_ becomes 0 and
                // the notification carries "0".
                if (strong)
                    strong->notify_ = value ? 1 : 0;
                center.post(kRejectGroupMsgNotificationName, nullptr, Json { { "notify", value ? "1" : "0" } });
            } else {
                if (strong)
                    strong->pinned_ = value ? 1 : 0;
                center.post(kThreadUpdateNotificationKey);
            }
        });
}

// --- Rename ---

void QZChatRoomSettingViewController::openRenameEditor()
{
    auto editor = std::make_shared<QZGetTextViewController>();
    editor->setNavTitle("群组名称");
    // The editor starts from the current title and reports back through
    // getTextViewControllerDidEnterText; nothing is saved here.
    editor->setMyText(groupTitle_);
    editor->setMaxLength(static_cast<long>(kNameMaxLength));
    editor->setDelegate(std::weak_ptr<QZGetTextViewControllerDelegate>(selfPtr()));
    if (auto navigation = navigationController())
        navigation->pushViewController(editor, true);
}

void QZChatRoomSettingViewController::getTextViewControllerDidEnterText(QZGetTextViewController& editor)
{
    // Copied now because the editor may be gone when the answer comes, and the same text is both
    // sent and shown afterwards.
    const auto text = editor.myText();
    std::weak_ptr<platform::ViewController> weakEditor = editor.sharedFromThis();
    std::weak_ptr<QZChatRoomSettingViewController> weak = selfPtr();
    group4(groupId_, "fullname", text,
        [weak, weakEditor, text](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            // Posted whatever the outcome, before the failure branch returns, because the editor
            // stays open after a refusal.
            platform::NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
            if (!answeredOk(message, status)) {
                // The editor stays with the text, to try again.
                auto alert = platform::AlertController::create("修改群名称失败:" + message.value_or("未知错误"), "",
                    platform::AlertControllerStyle::Alert);
                alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Cancel));
                if (auto shown = weakEditor.lock())
                    shown->presentViewController(alert, true);
                return;
            }
            platform::NotificationCenter::defaultCenter().post(kThreadUpdateNotificationKey);
            auto strong = weak.lock();
            if (!strong)
                return;
            if (auto navigation = strong->navigationController())
                navigation->popToViewController(strong.get(), true);
            // Both copies change together: groupName_ is what the row shows and groupTitle_ is
            // what the editor starts from next time.
            strong->groupName_ = text;
            strong->groupTitle_ = text;
            // If the hook is set, it receives the group id and the accepted name; a refused rename
            // never gets this far.
            if (auto& rename = directory().changeContactName)
                rename(strong->groupId_, text);
            if (strong->tableView_)
                strong->tableView_->reloadData();
        });
}
