#include "workbench/QZWorkConsoleCell_apps.h"

#include <variant>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "shell/QZPlaceholderViewController.h"
#include "shell/TestVC.h"

namespace {

void openByName(const char* className, const char* title)
{
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(className, std::monostate {}, title));
}

} // namespace

const std::vector<QZWorkConsoleCell_apps::App>& QZWorkConsoleCell_apps::apps()
{
    static const std::vector<App> all = {
        { "我的汇报", [] { openByName("QZMyReportViewController", "我的汇报"); } },
        { "公告中心", [] { openByName("QZAnnouncementCenterViewController", "公告中心"); } },
        { "我的任务", [] { openByName("QZMyTaskViewController", "我的任务"); } },
        { "审批", [] { openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZMyAllReviewViewController", false, "审批")); } },
        { "考勤", [] { openByName("QRBKaoqinViewController", "考勤"); } },
        { "外勤", [] { openByName("QZMyAttendanceViewController", "外勤"); } },
        { "日程", [] { openByName("OACalendarViewController", "日程"); } },
        { "网盘", [] { openViewController(QZPlaceholderViewController::screenOrPlaceholder(TestVC::kNetDiskRootVC, TestVC::NetDiskRootRequest {}, "网盘")); } },
        { "项目", [] { openByName("KVDKanbanStandInViewController", "项目"); } },
    };
    return all;
}

void QZWorkConsoleCell_apps::internalInit()
{
    QZWorkConsoleCell::internalInit();
    headerView()->setHidden(true);
}

void QZWorkConsoleCell_apps::reloadData(bool)
{
    if (shown_)
        return;
    shown_ = true;
    tableView()->reloadData();
    reportLayout(QZWorkConsoleBaseCell_UILayoutProtocol::kShow);
}

void QZWorkConsoleCell_apps::layoutSubviews()
{
    QZWorkConsoleCell::layoutSubviews();
    tableView()->setFrame({ 0, 0, bounds().width(), tableViewHeight() });
}

std::shared_ptr<platform::TableViewCell> QZWorkConsoleCell_apps::cellForRow(platform::TableView&, const platform::IndexPath& path)
{
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "WorkConsoleAppRow");
    cell->setBackgroundColor(platform::Color::whiteColor());
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    if (path.row >= 0 && std::size_t(path.row) < apps().size()) {
        cell->textLabel()->setText(apps()[std::size_t(path.row)].title);
        cell->textLabel()->setFont(platform::Font::systemFont(15));
    }
    return cell;
}

void QZWorkConsoleCell_apps::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    if (path.row >= 0 && std::size_t(path.row) < apps().size())
        apps()[std::size_t(path.row)].open();
}
