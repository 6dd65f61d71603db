/*
 * Adapts the group settings to a conversation with one partner: the header holds only the avatar
 * grid, the rows are the two switches, and adding people starts a new group instead of changing
 * this conversation. Control runs from the grid's add tile through addUser and the picker to
 * createGroupWithPicked, which waits for the server and then rebuilds the navigation stack. The
 * callbacks hold this screen weakly, so an answer that arrives after it is gone does nothing.
 */
#include "chat/QZOneOneSettingViewController.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/AppGlue.h"
#include "SDK/customViews/AlertBox.h"
#include "chat/Thread.h"
#include "platform/ui/NavigationController.h"

#include <nlohmann/json.hpp>

#include <algorithm>

QZOneOneSettingViewController::QZOneOneSettingViewController() = default;

void QZOneOneSettingViewController::viewDidLoad()
{
    QZChatRoomSettingViewController::viewDidLoad();
    // This class's own kTitle hides the base's constant; it is set after the base call so that it
    // has the last word.
    setTitle(kTitle);
}

void QZOneOneSettingViewController::setHeader()
{
    // The grid alone, without the member count.
    headSetView_ = OAUserIconsCollectionView::create(OAUserIconsCollectionView::kSettingTypeChat);
    headSetView_->setUserSource(std::weak_ptr<OAUserIconsCollectionViewDataSource>(selfPtr()));
    headSetView_->setRefreshDelegate(std::weak_ptr<OAUserIconsCollectionViewRefreshDelegate>(selfPtr()));
    // Needs tableView_ to exist already.
    tableView_->setTableHeaderView(headSetView_);
}

std::shared_ptr<platform::TableViewCell> QZOneOneSettingViewController::cellForRow(platform::TableView&, const platform::IndexPath& indexPath)
{
    // The section is not checked, because only section 0 has rows.
    return switchCell(indexPath, indexPath.row);
}

void QZOneOneSettingViewController::addUser()
{
    auto& picker = directory().memberPicker;
    if (!picker)
        return;
    std::weak_ptr<QZOneOneSettingViewController> weak = std::static_pointer_cast<QZOneOneSettingViewController>(selfPtr());
    // The members shown go in as locked ids, and false leaves out the favorites.
    auto screen = picker("发起群聊", userIds_, false, [weak](const std::vector<std::string>& picked) {
        if (auto strong = weak.lock())
            strong->createGroupWithPicked(picked);
    });
    if (auto navigation = navigationController(); navigation && screen)
        navigation->pushViewController(screen, true);
}

void QZOneOneSettingViewController::createGroupWithPicked(const std::vector<std::string>& pickedIds)
{
    auto members = pickedIds;
    // The picked ids stay in front, since the group's name is made from the first colleagues.
    members.insert(members.end(), userIds_.begin(), userIds_.end());
    std::weak_ptr<QZOneOneSettingViewController> weak = std::static_pointer_cast<QZOneOneSettingViewController>(selfPtr());
    createGroup(members, [weak](const Json* result) {
        auto strong = weak.lock();
        if (!strong)
            return;
        auto navigation = strong->navigationController();
        if (!result) {
            // The picker goes; the room and these settings stay as they were.
            if (navigation)
                navigation->popToViewController(strong.get(), true);
            AlertBox::showMessage("创建失败，请重试", 3);
            return;
        }
        const auto groupId = jsonStringAtPath(*result, "groupId");
        const auto groupName = jsonStringAtPath(*result, "groupName");
        // Runs before the stack changes, and even when this screen has no navigation controller.
        if (strong->createGroupCompletionBlock_)
            strong->createGroupCompletionBlock_(groupId, groupName);
        if (!navigation)
            return;
        // The picker and this screen give way to the new group's settings,
        // so that going back leads to the room, which shows the group now.
        auto stack = navigation->viewControllers();
        auto self = std::find(stack.begin(), stack.end(), std::static_pointer_cast<platform::ViewController>(strong));
        // With room, this screen and picker on the stack, only the room remains, and the new
        // settings land on top of it.
        if (self != stack.end())
            stack.erase(self, stack.end());
        auto group = std::make_shared<Thread>();
        group->setTargetId(groupId);
        group->setTargetType("1");
        group->setTitle(groupName);
        auto settings = std::make_shared<QZChatRoomSettingViewController>();
        settings->setGroupId(groupId);
        settings->setThread(group);
        stack.push_back(settings);
        navigation->setViewControllers(stack, true);
    });
}
