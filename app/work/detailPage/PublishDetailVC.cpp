#include "work/detailPage/PublishDetailVC.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringDateDisplay.h"

PublishDetailVC::PublishDetailVC()
{
    setDeleteApi("announcements");
    setTitleForType("公告");
    setNeedTreasure(true);
}

void PublishDetailVC::setPublishId(std::string id)
{
    publishId_ = id;
    setObjectId(std::move(id));
}

void PublishDetailVC::viewDidLoad()
{
    QZWorkStatusDetailViewController::viewDidLoad();
    setCommentEntranceHint("输入评论内容···");
    setObjectType(kObjectType);
    setScopeCaption("发送给");
}

void PublishDetailVC::requestAll()
{
    // The base's load runs before viewDidLoad returns: the cache key and the
    // comment list's "objectType" must already be the announcement's.
    setObjectType(kObjectType);
    requestPublishInfo();
    requestComments();
}

void PublishDetailVC::requestPublishInfo()
{
    setObjectId(publishId_);
    std::weak_ptr<PublishDetailVC> weak = std::static_pointer_cast<PublishDetailVC>(sharedFromThis());
    requestWorkStatusDetail(publishId_, "announcements", [weak](const Json& detail) {
        if (auto screen = weak.lock())
            screen->onRequestInfo(detail);
    });
}

void PublishDetailVC::onRequestInfo(const Json& detail)
{
    if (!detail.is_object())
        return;
    // Read before the base lays the header out, so the on-top row is in it.
    const std::string until = jsonStringAtPath(detail, "publicPeriodUntil");
    publicPeriodUntil_ = until.empty() ? std::string() : formatedDateStringStyle6(until);
    onRequestDetail(detail);
    configRightBarButton();
}

void PublishDetailVC::requestComments()
{
    if (publishId_.empty())
        return;
    requestWorkStatusComment(publishId_, kReportCommentsApi);
}
