#include "work/lists/QZAnnouncementCenterViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "contacts/QZUserContactBook.h"
#include "platform/ui/NavigationItem.h"
#include "shell/QZPlaceholderViewController.h"
#include "work/QZComposeAnnouncementViewController.h"
#include "work/detailPage/PublishDetailVC.h"
#include "work/feed/QZWorkViewItem.h"
#include "work/feed/WorkAnnoucementViewCell.h"

QZAnnouncementCenterViewController::QZAnnouncementCenterViewController()
{
    WorkAnnoucementViewCell::registerInterface();
}

std::string QZAnnouncementCenterViewController::cellClass() const
{
    return WorkAnnoucementViewCell::kInterfaceName;
}

double QZAnnouncementCenterViewController::heightForItem(const QZWorkViewItem& item)
{
    return WorkAnnoucementViewCell::heightForItem(item);
}

std::shared_ptr<platform::ViewController> QZAnnouncementCenterViewController::composeViewController()
{
    return std::make_shared<QZComposeAnnouncementViewController>();
}

std::shared_ptr<QZWorkStatusDetailViewController> QZAnnouncementCenterViewController::detailPageAtIndexPath(
    const platform::IndexPath& path)
{
    auto item = itemAt(path);
    if (!item)
        return nullptr;
    auto detail = std::make_shared<PublishDetailVC>();
    detail->setPublishId(item->itemId());
    return detail;
}

void QZAnnouncementCenterViewController::searchClick()
{
    const Json arguments { { "type", 4 }, { "needShowKeyBoard", true } };
    openViewControllerAnimated(
        QZPlaceholderViewController::screenOrPlaceholder(std::string("SubSearchViewController"), arguments, "搜索"), true);
}

void QZAnnouncementCenterViewController::viewDidLoad()
{
    QZWorkViewController::viewDidLoad();
    setTitle("公告中心");
    if (!ContactBook::hasAnnouncementRight(QZUser::currentUser()))
        navigationItem().setRightBarButtonItem(nullptr);
}

void QZAnnouncementCenterViewController::viewDidAppear(bool animated)
{
    QZWorkViewController::viewDidAppear(animated);
    showFeatureCard("公告", kFeatureCardKey, bundleImage("page_pubNotify"), "重要通告，全员周知", "我知道了", nullptr);
}
