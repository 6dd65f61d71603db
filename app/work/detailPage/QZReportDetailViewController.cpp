/*
 * Sets up the shared detail screen for a work report, with its delete path, title word and
 * caption; the overrides wrap the base's own steps.
 */
#include "work/detailPage/QZReportDetailViewController.h"

QZReportDetailViewController::QZReportDetailViewController()
{
    setDeleteApi("reports");
    setTitleForType("汇报");
    setNeedTreasure(true);
    setScopeCaption("抄送");
}

void QZReportDetailViewController::viewDidLoad()
{
    QZWorkStatusDetailViewController::viewDidLoad();
    setNoCommentText("还没有人回复");
}

void QZReportDetailViewController::onRequestDetail(const Json& detail)
{
    QZWorkStatusDetailViewController::onRequestDetail(detail);
    configRightBarButton();
}

void QZReportDetailViewController::updateDetailCell()
{
    // Set again ahead of the base step, so a caption changed since construction does not last.
    setScopeCaption("抄送");
    QZWorkStatusDetailViewController::updateDetailCell();
}
