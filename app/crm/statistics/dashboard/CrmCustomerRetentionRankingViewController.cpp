/*
 * Ranks people by their customer count, with a header card for the selected row, and also sets up
 * a horizontal bar chart inside a given view. Toolbar changes go through the owner into the query
 * and then trigger refreshData; sendRankingRequest remembers the people and sends the query, and
 * didLoadPage sets the scale and the header once a page has landed. maxCount_ ties the pages
 * together: it is taken from a first page in descending order and divides the count of each row's
 * bar. The header views must exist before the base's viewDidLoad, since loading can already reach
 * them.
 */
#include "crm/statistics/dashboard/CrmCustomerRetentionRankingViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "contacts/QZContactDoc.h"
#include "contacts/QZDepartment.h"
#include "crm/foundation/CrmToolbar.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/statistics/CrmStatisticsDic.h"
#include "crm/statistics/charts/CrmBarChart.h"
#include "crm/statistics/dashboard/CrmChartScreenParts.h"
#include "crm/statistics/ranking/CrmRankingBar.h"
#include "crm/statistics/ranking/CrmRankingCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

using platform::Color;
using platform::Font;
using platform::Rect;

namespace {

// A row's whole "count"; a negative or missing one reads as 0.
std::int64_t retentionCountOf(const Json& row)
{
    // The floor at 0 also keeps the scale and the bar shares from going negative.
    return std::max<std::int64_t>(0, jsonIntegerAtPath(row, "count", 0));
}

} // namespace

void CrmCustomerRetentionRankingViewController::viewDidLoad()
{
    // The header is made first: the base's view set-up starts the toolbar,
    // whose first report loads the list.
    const double width = 320;
    // The width of 320 is provisional. updateHeaderView later gives the header the table's width
    // and the masks carry the change inward: at 375 the card grows from 300 to 355 and the count
    // stays 12 from its right edge.
    headerView_ = std::make_shared<platform::View>(Rect(0, 0, width, kHeaderHeight));
    headerView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    auto card = crmChartCard(Rect(10, 0, width - 20, kHeaderHeight - 10));
    card->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    userNameLabel_ = crmChartLabel(Rect(12, 10, 180, 22), Font::boldSystemFont(16), Color::rgb(51, 51, 51), "CrmRetention.name");
    orgNameLabel_ = crmChartLabel(Rect(12, 34, 200, 18), Font::systemFont(12), Color::rgb(153, 153, 153), "CrmRetention.org");
    countLabel_ = crmChartLabel(Rect(width - 20 - 112, 14, 100, 30), Font::boldSystemFont(22), Color::rgb(114, 175, 217), "CrmRetention.count");
    countLabel_->setTextAlignment(platform::TextAlignment::Right);
    countLabel_->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin);
    for (const auto& label : { userNameLabel_, orgNameLabel_, countLabel_ })
        card->addSubview(label);
    headerView_->addSubview(card);
    CrmRankingViewController::viewDidLoad();
    view()->setBackgroundColor(kCrmChartScreenBackground);
    tableView()->setContentInset({ 10, 0, 0, 0 });
    loadDefaultData();
    updateHeaderView();
}

void CrmCustomerRetentionRankingViewController::initToolbar()
{
    // This controller owns the owner, whose callbacks therefore hold the controller weakly to
    // avoid a cycle.
    owner_ = std::make_shared<CrmChartToolbarOwner>();
    std::weak_ptr<CrmCustomerRetentionRankingViewController> weak
        = std::static_pointer_cast<CrmCustomerRetentionRankingViewController>(shared_from_this());
    owner_->get = [weak](const std::string& key) -> GNValue {
        auto self = weak.lock();
        if (!self)
            return {};
        if (key == "users")
            return crmChartUsersValue(self->param().users());
        if (key == "isAsc")
            return GNValue::boolean(self->param().isAsc());
        return {};
    };
    // Returns true only when the value was put into the query; an unknown key, or a screen already
    // gone, gives false.
    owner_->set = [weak](const std::string& key, const GNValue& value) {
        auto self = weak.lock();
        if (!self)
            return false;
        if (key == "users")
            self->mutableParam().setUsers(crmChartUsersOfValue(value));
        else if (key == "isAsc")
            self->mutableParam().setIsAsc(value.asBool());
        else
            return false;
        return true;
    };
    // The reload is separate from set, which only writes to the query.
    owner_->changed = [weak] {
        if (auto self = weak.lock())
            self->refreshData();
    };
    // The owner is connected before the fields are set, so their keys already have something to
    // answer them.
    toolbarView()->setDelegate(owner_);
    toolbarView()->setFields({ crmChartField("users", "users"), crmChartField("isAsc", "rankingOrder") });
}

void CrmCustomerRetentionRankingViewController::loadDefaultData()
{
    const auto stored = crmChartReadSelection(kCacheKey, "scope");
    // Falls back to the default people when none are stored. The sort order is not part of what
    // storeDefaultData writes, so it is not restored here.
    mutableParam().setUsers(stored.users ? *stored.users : crmChartDefaultUsers());
}

void CrmCustomerRetentionRankingViewController::storeDefaultData()
{
    CrmUtil::storeValue(Json { { "scope", crmChartUsersToCache(param().users()) } }, kCacheKey);
}

bool CrmCustomerRetentionRankingViewController::sendRankingRequest(const CrmStatisticsSearchParam& param,
    std::function<void(const Json&)> success, std::function<void(const std::string&)> failure)
{
    // Saved before the request goes out, so the chosen people are remembered even if it fails.
    storeDefaultData();
    CrmStatisticsDic::customerOwnedRankingForParam(param, std::move(success),
        [failure = std::move(failure)](const std::string& message, const std::string&) { failure(message); });
    return true;
}

void CrmCustomerRetentionRankingViewController::didLoadPage(std::int64_t offset, std::size_t landed)
{
    // Only a first page resets the scale and the selection; further pages keep both, so bars
    // already shown stay comparable with the new ones.
    if (offset == 0) {
        // In descending order the first row has the largest count and becomes the scale: with 40,
        // 25 and 10 the second bar is 25 / 40 = 0.625. In ascending order the first row is the
        // smallest, so the earlier scale is kept.
        if (!param().isAsc())
            maxCount_ = rankingList().empty() ? 0 : retentionCountOf(rankingList().front());
        selectedIndex_ = 0;
    }
    updateHeaderView();
    // A page shorter than the limit is the last one and gets 10 of space below it: 13 rows for a
    // limit of 20, say. A last page that is exactly full is not recognised as such and gets none.
    const bool lastPage = static_cast<std::int64_t>(landed) < param().limit();
    tableView()->setContentInset({ 10, 0, lastPage ? 10.0 : 0.0, 0 });
}

void CrmCustomerRetentionRankingViewController::updateHeaderView()
{
    auto table = tableView();
    if (!table)
        return;
    const auto& rows = rankingList();
    // Hiding alone would leave the header's height in the table, so it is also taken out as the
    // header view.
    if (rows.empty()) {
        headerView_->setHidden(true);
        table->setTableHeaderView(nullptr);
        return;
    }
    // The list may have become shorter since the row was picked, so an index out of range goes
    // back to the first row.
    if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<std::int64_t>(rows.size()))
        selectedIndex_ = 0;
    const Json& row = rows[static_cast<std::size_t>(selectedIndex_)];
    if (row.contains("count"))
        countLabel_->setText(jsonDescription(row["count"]));
    userNameLabel_->setText(jsonStringAtPath(row, "principalIdInfo/fullname"));
    std::string org;
    // The last department in the list is the one shown. With no department, or an id that finds
    // none, org stays empty and clears the previous person's text.
    const auto departments = QZContactDoc::instance().getUserSmallestDepartments(jsonStringAtPath(row, "principalId"));
    if (!departments.empty())
        if (auto department = QZContactDoc::instance().getDepartWithId(departments.back()))
            org = department->fullName();
    orgNameLabel_->setText(org);
    headerView_->setHidden(false);
    headerView_->setFrame({ 0, 0, table->bounds().width(), kHeaderHeight });
    // The header is set again only when the table does not have it already, such as after an empty
    // list removed it.
    if (table->tableHeaderView() != headerView_)
        table->setTableHeaderView(headerView_);
}

void CrmCustomerRetentionRankingViewController::didSelectRow(platform::TableView&, const platform::IndexPath& path)
{
    // The header is refilled from the rows already loaded; no request is sent.
    selectedIndex_ = path.row;
    updateHeaderView();
}

std::shared_ptr<platform::TableViewCell> CrmCustomerRetentionRankingViewController::makeCell(platform::TableView& table)
{
    auto cell = table.dequeueReusableCell(CrmRankingCell::kReuseIdentifierWithBar);
    if (!cell)
        cell = std::make_shared<CrmRankingCell>(true);
    return cell;
}

void CrmCustomerRetentionRankingViewController::setupCellForIndexPath(platform::TableViewCell& cell,
    const platform::IndexPath& path)
{
    auto* ranking = dynamic_cast<CrmRankingCell*>(&cell);
    const auto& rows = rankingList();
    // A cell of another type or a row outside the list is left untouched, which also keeps the
    // index below in range.
    if (!ranking || path.row < 0 || path.row >= static_cast<int>(rows.size()))
        return;
    const Json& row = rows[static_cast<std::size_t>(path.row)];
    if (auto bar = ranking->bar()) {
        bar->setCornerRadius(1.5);
        // With no scale yet the bar is drawn empty rather than keeping the
        // share of whatever row the cell showed before.
        bar->setGrade(maxCount_ > 0 ? static_cast<double>(retentionCountOf(row)) / static_cast<double>(maxCount_) : 0.0);
        bar->setBarColor(Color::rgb(114, 175, 217));
    }
    ranking->fillFromItem(row);
    // Set after fillFromItem so that the count floored at 0 is the one that stands; setup comes
    // last, once the cell has all its values.
    ranking->count = retentionCountOf(row);
    ranking->setup();
}

CrmCustomerRetentionChart::CrmCustomerRetentionChart(const std::shared_ptr<platform::View>& chartView)
    : chartView_(chartView)
{
    // Without a host view the chart gets a size of 0 by 0 and is not added anywhere. The size is
    // read once here, so the host should have its bounds before this runs.
    const double width = chartView ? chartView->bounds().width() : 0;
    const double height = chartView ? chartView->bounds().height() : 0;
    barChart_ = std::make_shared<CrmBarChart>(Rect(0, 0, width, height));
    barChart_->setBackgroundColor(Color::clear());
    barChart_->setIsHorizontal(true);
    barChart_->setChartMargin(8);
    barChart_->setBarBackgroundColor(Color::clear());
    barChart_->setStrokeColor(Color::rgb(114, 175, 217));
    barChart_->setHightlightColor(Color::rgb(137, 207, 255));
    barChart_->setRotateForXAxisText(false);
    barChart_->setShowLabel(false);
    barChart_->setShowChartBorder(true);
    if (chartView)
        chartView->addSubview(barChart_);
}

void CrmCustomerRetentionChart::strokeChart()
{
    barChart_->setXLabels({ "1", "2", "3", "4", "5" });
    barChart_->setYMaxValues(std::nullopt);
    barChart_->setYValues({ 9, 8, 7, 6, 5 });
    barChart_->strokeChart();
}
