/*
 * Shows the history of an approval as one tall cell in a table. The data and the view may arrive
 * in either order: setData() and viewDidLoad() both end in fill(), which does nothing until it has
 * the two of them. From then on the table is served from the cell that fill() built, and its
 * height comes from that cell's content.
 */
#include "approvals/ReviewHistoryViewController.h"

#include <nlohmann/json.hpp>

#include "approvals/ReimReviewCell.h"
#include "baseViewController/NavigationAddition.h"
#include "platform/ui/TableViewCell.h"

ReviewHistoryViewController::ReviewHistoryViewController()
    : entries_(std::make_unique<Json>(Json::array()))
    , processes_(std::make_unique<Json>())
    , approver_(std::make_unique<Json>())
{
}

ReviewHistoryViewController::~ReviewHistoryViewController()
{
    // The table is shared through tableView(), so it can outlive this screen and must not keep
    // calling it.
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

void ReviewHistoryViewController::setData(const Json& entries, const Json& processes, const Json& approver)
{
    *entries_ = entries;
    *processes_ = processes;
    *approver_ = approver;
    hasData_ = true;
    fill();
}

void ReviewHistoryViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle(kTitle);
    attachBackButton(*this);
    // The shared pointer to itself requires the controller to be owned by a shared_ptr before its
    // view loads.
    auto me = std::static_pointer_cast<ReviewHistoryViewController>(sharedFromThis());
    tableView_ = std::make_shared<platform::TableView>(view()->bounds(), platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setTableFooterView(std::make_shared<platform::View>(platform::Rect { { 0, 0 }, { 320, 1 } }));
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(me));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(me));
    view()->addSubview(tableView_);
    fill();
}

void ReviewHistoryViewController::fill()
{
    if (!hasData_ || !tableView_)
        return;
    // A new cell is built on each call, at the table's current width. reloadData() comes last,
    // since the table asks for the cell and its height again.
    reviewCell_ = std::make_shared<ReimReviewCell>(platform::Rect { { 0, 0 }, { tableView_->bounds().width(), 44 } });
    reviewCell_->setLinkDelegate(std::static_pointer_cast<MZEmojiLabelDelegate>(
        std::static_pointer_cast<ReviewHistoryViewController>(sharedFromThis())));
    reviewCell_->setData(*entries_, *processes_, *approver_);
    tableView_->reloadData();
}

std::shared_ptr<platform::TableViewCell> ReviewHistoryViewController::cellForRow(platform::TableView&,
    const platform::IndexPath& path)
{
    if (path.row == 0 && reviewCell_)
        return reviewCell_;
    // Any other row, or the first before there is data, gets a blank cell that cannot be selected.
    auto cell = std::make_shared<platform::TableViewCell>();
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    return cell;
}

std::optional<double> ReviewHistoryViewController::heightForRow(platform::TableView&, const platform::IndexPath&)
{
    // 44 stands in until the cell exists, the same height fill() gives it at first.
    return reviewCell_ ? reviewCell_->contentHeight() : 44.0;
}
