/*
 * Shows the open seas as a list to choose from, and draws the cells for both that list and the
 * screen of customers in a sea. The choice list loads the seas into two vectors that share an
 * index, ids in one and names in the other, and its rows are built from them. Building row 0 after
 * a load makes the first choice, and later taps report theirs through the same delegate. The
 * customer cell only displays what it is given; its button does nothing until a target is added
 * from outside.
 */
#include "crm/customers/CrmOpenSeaLists.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmOpenSeaDic.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/foundation/views/CrmSmallViews.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

CrmOpenSeaListCell::CrmOpenSeaListCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kIdentifier)
{
    // The frame given here is the one layoutSubviews computes for a row 60 high: (60 - 24) / 2 =
    // 18 from the top. The other subviews get their frames there.
    checkImage_ = std::make_shared<platform::ImageView>(platform::Rect(20, 18, 24, 24));
    checkImage_->setImage(bundleImage("uncheckBox"));
    contentView()->addSubview(checkImage_);
    titleLabel_ = std::make_shared<platform::Label>();
    titleLabel_->setFont(platform::Font::systemFont(16));
    titleLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    contentView()->addSubview(titleLabel_);
    splitLine_ = std::make_shared<platform::View>();
    splitLine_->setBackgroundColor(platform::Color::rgb(228, 228, 228));
    contentView()->addSubview(splitLine_);
}

void CrmOpenSeaListCell::setSelected(bool selected, bool animated)
{
    platform::TableViewCell::setSelected(selected, animated);
    // The check box follows the table's selection state and has no state of its own, so selecting
    // a row in code ticks it just as a tap does.
    checkImage_->setImage(bundleImage(selected ? "checkBox" : "uncheckBox"));
}

void CrmOpenSeaListCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const auto size = contentView()->bounds().size;
    checkImage_->setFrame(platform::Rect(20, (size.height - 24) / 2, 24, 24));
    // The name starts 12 after the box, which ends at 20 + 24 = 44, and its width of 70 less than
    // the row leaves 14 free on the right.
    titleLabel_->setFrame(platform::Rect(56, 0, size.width - 70, size.height));
    splitLine_->setFrame(platform::Rect(20, size.height - 0.5, size.width - 20, 0.5));
}

std::shared_ptr<platform::TableView> CrmOpenSeaListTableViewController::tableView()
{
    // The table is the controller's own view, set in loadView. The cast gives null if another kind
    // of view has been put in its place.
    return std::dynamic_pointer_cast<platform::TableView>(view());
}

void CrmOpenSeaListTableViewController::loadView()
{
    // At 60 a row, a height of 295 shows four whole rows and 55 of the fifth.
    auto table = std::make_shared<platform::TableView>(platform::Rect(0, 0, 300, 295), platform::TableViewStyle::Plain);
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    table->setAccessibilityIdentifier("crmOpenSeaList");
    setView(table);
}

void CrmOpenSeaListTableViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    // Arms the automatic first choice. It must be set before the load, because cellForRow uses it
    // up when the reply brings the first row.
    statue_ = true;
    openseaLists_ = Json::array();
    activityTypes_.clear();
    activityNames_.clear();
    auto table = tableView();
    auto self = std::static_pointer_cast<CrmOpenSeaListTableViewController>(shared_from_this());
    table->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    showHudInView(table);
    loadOpenSeaLists();
    table->setBackgroundColor(kCrmBackgroundColor);
}

void CrmOpenSeaListTableViewController::loadOpenSeaLists()
{
    // The reply may come after the list has been closed. The weak pointer lets the controller go
    // meanwhile, and the blocks then do nothing.
    std::weak_ptr<CrmOpenSeaListTableViewController> weak
        = std::static_pointer_cast<CrmOpenSeaListTableViewController>(shared_from_this());
    CrmOpenSeaDic::openseaList(
        [weak](const Json& items) {
            auto self = weak.lock();
            if (!self)
                return;
            auto table = self->tableView();
            self->openseaLists_ = items;
            // Both vectors are emptied and refilled together, so that row n finds its name and its
            // id at the same index. Filling one without the other would report the wrong sea for a
            // tapped row.
            self->activityTypes_.clear();
            self->activityNames_.clear();
            for (const auto& item : items) {
                self->activityTypes_.push_back(jsonStringAtPath(item, "id"));
                self->activityNames_.push_back(jsonStringAtPath(item, "name"));
            }
            if (!items.empty())
                table->setBackgroundView(nullptr);
            else
                table->setBackgroundView(CrmUtil::blankBackgroundViewWithTitle(
                    "", "暂无可迁移的公海", bundleImage("crm_open_sea_blank.png"), 80, table->bounds().size));
            // The reload comes after the vectors are filled because numberOfRows and cellForRow
            // read them. A second load shows the new seas but does not choose the first again, as
            // statue_ is set back only in viewDidLoad.
            table->reloadData();
            hideHudInView(table);
        },
        [weak](const std::string&, const std::string&) {
            if (auto self = weak.lock())
                hideHudInView(self->tableView());
        });
}

void CrmOpenSeaListTableViewController::setBackgroundView(platform::TableViewCell& cell)
{
    // Normal and selected state use separate views of the same image, so choosing a row leaves its
    // background looking the same and the check box alone marks the choice.
    auto normal = std::make_shared<platform::ImageView>(bundleImage("custom_back_nomal"));
    auto selected = std::make_shared<platform::ImageView>(bundleImage("custom_back_nomal"));
    cell.setBackgroundView(normal);
    cell.setSelectedBackgroundView(selected);
}

int CrmOpenSeaListTableViewController::numberOfRows(platform::TableView&, int)
{
    return static_cast<int>(activityNames_.size());
}

std::shared_ptr<platform::TableViewCell> CrmOpenSeaListTableViewController::cellForRow(
    platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<CrmOpenSeaListCell>(table.dequeueReusableCell(CrmOpenSeaListCell::kIdentifier));
    if (!cell)
        cell = std::make_shared<CrmOpenSeaListCell>();
    const auto row = static_cast<std::size_t>(path.row);
    cell->titleLabel()->setText(row < activityNames_.size() ? activityNames_[row] : std::string());
    // The last row has no line beneath it: with 3 seas, row 2 gives 2 + 1 == 3 and hides it. It is
    // set for each row shown because a reused cell may come from another position.
    cell->splitLine()->setHidden(row + 1 == activityNames_.size());
    setBackgroundView(*cell);
    // The first sea is the choice as soon as the list has loaded, once.
    if (path.row == 0 && statue_) {
        // Cleared before selectRow, so that if selecting makes the table ask for row 0 again, the
        // choice is not made twice. Before the load there are no rows, so the flag cannot be spent
        // too early.
        statue_ = false;
        table.selectRow(path, false, platform::TableViewScrollPosition::None);
        if (auto delegate = this->delegate(); delegate && !activityTypes_.empty())
            delegate->selectOpenseaId(activityTypes_.front());
    }
    return cell;
}

void CrmOpenSeaListTableViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    if (auto cell = table.cellForRow(path))
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    const auto row = static_cast<std::size_t>(path.row);
    // The delegate is held weakly. Locking it in the condition keeps it alive for the call, and a
    // delegate that has gone is skipped.
    if (auto delegate = this->delegate(); delegate && row < activityTypes_.size())
        delegate->selectOpenseaId(activityTypes_[row]);
}

CrmOpenSeaCell::CrmOpenSeaCell()
    : CrmBaseTableViewCell(platform::TableViewCellStyle::Default, kIdentifier)
{
    setBackgroundColor(kCrmBackgroundColor);
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // The labels and the button sit inside the rounded card, so their frames in layoutSubviews are
    // measured from the card's corner and not from the cell's.
    bgView_ = std::make_shared<CrmRoundCornerView>();
    bgView_->setShowShadow(true);
    contentView()->addSubview(bgView_);
    fullname_ = std::make_shared<platform::Label>();
    fullname_->setFont(platform::Font::systemFont(16));
    fullname_->setTextColor(platform::Color::rgb(51, 51, 51));
    bgView_->addSubview(fullname_);
    upadateDate_ = std::make_shared<platform::Label>();
    upadateDate_->setFont(platform::Font::systemFont(12));
    upadateDate_->setTextColor(platform::Color::rgb(139, 144, 151));
    bgView_->addSubview(upadateDate_);
    removeOpenSea_ = std::make_shared<platform::Button>();
    removeOpenSea_->setTitle("领取");
    removeOpenSea_->setTitleColor(kCrmBlueColor);
    bgView_->addSubview(removeOpenSea_);
}

void CrmOpenSeaCell::setCustomer(const std::shared_ptr<CrmCustomer>& customer, std::int64_t orderType)
{
    if (!customer)
        return;
    fullname_->setText(customer->name());
    // Writes one labelled date. A missing time and a time that formats to empty text both end as
    // "无", so the prefix is never left standing alone.
    const auto dated = [this](const char* prefix, const std::optional<std::int64_t>& ms) {
        const std::string text = ms ? formatedDateStringStyle0(std::to_string(*ms)) : std::string();
        upadateDate_->setText(prefix + (text.empty() ? std::string("无") : text));
    };
    if (orderType == 1)
        dated("录入时间：", customer->createdAt());
    else if (orderType == 2 || orderType == 3)
        dated("更新时间：", customer->updatedAt());
}

void CrmOpenSeaCell::layoutSubviews()
{
    CrmBaseTableViewCell::layoutSubviews();
    const auto size = contentView()->bounds().size;
    bgView_->setFrame(platform::Rect(10, 5, size.width - 20, size.height - 10));
    // w is the card's width. In a cell 375 wide it is 355: the labels run from 15 to 275, and the
    // button from 280 to 340, which leaves 15 at the right edge.
    const double w = size.width - 20;
    fullname_->setFrame(platform::Rect(15, 10, w - 95, 22));
    upadateDate_->setFrame(platform::Rect(15, 38, w - 95, 18));
    // Centres the button in the card, which is 10 lower than the row: for a row of 75 the top is
    // (75 - 10 - 30) / 2 = 17.5 in a card of 65.
    removeOpenSea_->setFrame(platform::Rect(w - 75, (size.height - 10 - 30) / 2, 60, 30));
}
