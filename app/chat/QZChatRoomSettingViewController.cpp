#include "chat/QZChatRoomSettingViewController.h"

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "baseViewController/NavigationAddition.h"
#include "contacts/QPAddressBookUser.h"

#include <nlohmann/json.hpp>

QZChatRoomSettingViewController::QZChatRoomSettingViewController() = default;

std::shared_ptr<QZChatRoomSettingViewController> QZChatRoomSettingViewController::SettingViewControllerWithThread(
    const std::shared_ptr<Thread>&, const std::shared_ptr<QZChatRoom>&, const std::shared_ptr<Status>&)
{
    return nullptr;
}

void QZChatRoomSettingViewController::createGroup(const std::vector<std::string>&, std::function<void(const Json* result)> successBlcok)
{
    if (successBlcok)
        successBlcok(nullptr);
}

void QZChatRoomSettingViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    isDeleting_ = false;
    isAdmin_ = QPAddressBookUser::getUserWithId(currentUserId())->isAdmin();
    attachBackButtonTitle(*this, "返回");
    setTitle("群资料");
    auto root = view();
    tableView_ = std::make_shared<platform::TableView>(root->bounds(), platform::TableViewStyle::Grouped);
    auto self = std::static_pointer_cast<QZChatRoomSettingViewController>(sharedFromThis());
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    root->addSubview(tableView_);
    headSetView_ = std::make_shared<OAUserIconsCollectionView>(platform::Rect(0, 0, root->bounds().width(), 98));
    headSetView_->setUserSource(std::weak_ptr<OAUserIconsCollectionViewDataSource>(self));
    headSetView_->setRefreshDelegate(std::weak_ptr<OAUserIconsCollectionViewRefreshDelegate>(self));
    tableView_->setTableHeaderView(headSetView_);
    tableView_->setTableFooterView(std::make_shared<platform::View>());
    std::weak_ptr<QZChatRoomSettingViewController> weak = self;
    performBlockOnMainThreadAfterDelay([weak] {
        if (auto strong = weak.lock())
            strong->delayLoad();
    }, 0.01);
}

void QZChatRoomSettingViewController::delayLoad()
{
    auto shown = view();
    showHudInView(shown);
    std::weak_ptr<QZChatRoomSettingViewController> weak = std::static_pointer_cast<QZChatRoomSettingViewController>(sharedFromThis());
    performBlockOnMainThreadAfterDelay([weak, shown] {
        auto strong = weak.lock();
        hideHudInView(shown);
        if (!strong)
            return;
        strong->updateFromLocal();
        if (strong->userIds_.empty() || strong->groupTitle_.empty())
            strong->update();
    }, 0.01);
}

void QZChatRoomSettingViewController::populate(const Json& dictionary)
{
    data_ = std::make_shared<const Json>(dictionary);
    groupName_ = jsonStringAtPath(dictionary, "data/name");
    reloadHeadSetView();
    if (tableView_)
        tableView_->reloadData();
}

void QZChatRoomSettingViewController::reloadHeadSetView()
{
    if (headSetView_)
        headSetView_->reloadData();
}

bool QZChatRoomSettingViewController::canDeleted(const std::string& userId) const
{
    return userId != currentUserId();
}

void QZChatRoomSettingViewController::setIsDeleting(bool deleting)
{
    isDeleting_ = deleting;
    reloadHeadSetView();
    if (tableView_)
        tableView_->reloadData();
}

bool QZChatRoomSettingViewController::userIconsCollectionViewNeedDeleteBadgeForUser(OAUserIconsCollectionView&, const std::string& userId)
{
    return isDeleting_ && (userId.empty() || canDeleted(userId));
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

std::shared_ptr<platform::TableViewCell> QZChatRoomSettingViewController::cellForRow(platform::TableView&, const platform::IndexPath&)
{
    return std::make_shared<platform::TableViewCell>();
}
