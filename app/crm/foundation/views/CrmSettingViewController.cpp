/*
 * Shows a two-row settings table: one row chooses how business cards are read, the other reloads
 * the CRM reference data. The mode is kept as a short code under kModeKey; viewWillAppear copies
 * it into mode_, the cell and the picker turn it into an index into cardOptions_, and the picker's
 * answer comes back through optionSelectViewController. A refresh goes from askRefresh to
 * startRefresh and ends in endRefresh, reached either from the dictionary's notification or from
 * the timeout. refreshing_ is true for just that span.
 */
#include "crm/foundation/views/CrmSettingViewController.h"

#include "SDK/NetClient/StoredValues.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmSalesLeadsDic.h"
#include "crm/foundation/views/CrmColors.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/CCOpenAPI.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"

int CrmSettingViewController::indexForShootingMode(const std::string& mode)
{
    // The results are positions in cardOptions_, so "O" shows its first text and an empty or
    // unknown code shows the third.
    if (mode == "O")
        return 0;
    if (mode == "1")
        return 1;
    return 2;
}

std::string CrmSettingViewController::shootingModeForIndex(int index)
{
    switch (index) {
    case 0: return "O";
    case 1: return "1";
    case 2: return "2";
    // An index outside 0 to 2 gives an empty code, which optionSelectViewController takes as
    // nothing to store.
    default: return {};
    }
}

CrmSettingViewController::~CrmSettingViewController()
{
    // The centre knows this observer by its raw address, so the registration must end with the
    // object.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The key stays empty until the first refresh. It is built from this object's address, which a
    // later controller may reuse, so its timer is cancelled here.
    if (!timeoutKey_.empty())
        platform::RunLoop::main().cancel(timeoutKey_);
}

void CrmSettingViewController::loadView()
{
    tableView_ = std::make_shared<platform::TableView>(platform::MainScreen::bounds(), platform::TableViewStyle::Grouped);
    tableView_->setBackgroundColor(kCrmBackgroundColor);
    tableView_->setAccessibilityIdentifier("crmSettingTable");
    setView(tableView_);
}

void CrmSettingViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    if (title().empty())
        setTitle("设置");
    // The order must match indexForShootingMode and the subtitles in chooseShootingMode, since all
    // three are joined by position alone.
    cardOptions_ = { "本地识别", "网络识别", "总是询问" };
    // shared_from_this needs a shared_ptr owner, so this cannot be moved into the constructor.
    auto self = std::static_pointer_cast<CrmSettingViewController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
}

void CrmSettingViewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    // Read at each appearance, so a mode stored elsewhere meanwhile is picked up; with nothing
    // stored it is "2". The reload is needed because the text is set only in cellForRow.
    mode_ = cachedValue(kModeKey, std::string("2")).value_or("2");
    tableView_->reloadData();
}

std::shared_ptr<platform::TableViewCell> CrmSettingViewController::cellForRow(
    platform::TableView&, const platform::IndexPath& path)
{
    if (path.row == 0) {
        auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Value1, "CrmSettingCell");
        cell->textLabel()->setText("拍名片设置");
        const auto index = static_cast<std::size_t>(indexForShootingMode(mode_));
        // cardOptions_ is empty until viewDidLoad has run; the size check then gives an empty text
        // instead of reading past the end.
        cell->detailTextLabel()->setText(index < cardOptions_.size() ? cardOptions_[index] : std::string());
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "CrmSyncCell");
    cell->textLabel()->setText("同步客户管理数据");
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

void CrmSettingViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    if (path.row == 0)
        chooseShootingMode();
    else
        askRefresh();
}

void CrmSettingViewController::chooseShootingMode()
{
    auto picker = std::make_shared<CrmOptionSelectViewController>();
    picker->setTitle("选择名片拍摄方式");
    picker->setTitleFontSize(15);
    picker->setNoOkBtn(true);
    picker->setCellStyle(platform::TableViewCellStyle::Subtitle);
    picker->setOptions(cardOptions_);
    // Same order as cardOptions_. The first text is put together at each opening, so it tells
    // whether the app is installed now.
    picker->setSubTitles({ std::string("需要安装第三方APP(") + (platform::CCOpenAPI::isCCAppInstalled() ? "已安装" : "未安装") + ")",
        "无需安装第三方APP，建议在wifi情况下使用", "每次使用时询问识别方式" });
    // The picker is given the index as text, not the mode code: mode "O" preselects "0".
    picker->setSelectedOptions({ std::to_string(indexForShootingMode(mode_)) });
    picker->setDelegate(std::static_pointer_cast<CrmOptionSelectDelegate>(
        std::static_pointer_cast<CrmSettingViewController>(shared_from_this())));
    openViewController(picker);
}

void CrmSettingViewController::optionSelectViewController(
    CrmOptionSelectViewController&, const std::vector<std::string>& values, const std::vector<std::string>&)
{
    // With no choice made, the picker stays open and the mode is unchanged.
    if (values.empty())
        return;
    // The last value counts and is read as an index: "0" becomes mode "O", "1" stays "1".
    const auto mode = shootingModeForIndex(std::atoi(values.back().c_str()));
    if (!mode.empty()) {
        setCachedValue(kModeKey, mode);
        mode_ = mode;
    }
    // Reloaded before the picker closes, so the row beneath already shows the new mode.
    tableView_->reloadData();
    popOrDismissTop(true);
}

void CrmSettingViewController::askRefresh()
{
    auto sheet = platform::AlertController::create("获取客户管理完整数据", "", platform::AlertControllerStyle::ActionSheet);
    // The action holds the controller weakly, so a confirmation that comes after it is gone does
    // nothing.
    std::weak_ptr<CrmSettingViewController> weak = std::static_pointer_cast<CrmSettingViewController>(shared_from_this());
    sheet->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto self = weak.lock())
            self->startRefresh();
    }));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void CrmSettingViewController::startRefresh()
{
    // One refresh at a time: its indicator is still up.
    if (refreshing_)
        return;
    // Set before anything is started, so a second confirmation is turned away by the check above.
    refreshing_ = true;
    std::weak_ptr<CrmSettingViewController> weak = std::static_pointer_cast<CrmSettingViewController>(shared_from_this());
    // Registered before refreshDic, so a notification posted during that very call is not missed.
    platform::NotificationCenter::defaultCenter().addObserver(this, CrmCustomerDic::kCrmCustomerDicChange,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->refreshSuccess();
        });
    showHudInView(view());
    // The dictionary posts nothing when it cannot be loaded: the indicator
    // does not wait for ever.
    if (timeoutKey_.empty())
        timeoutKey_ = "crmSettingRefresh" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    // Running out of time ends the refresh without the success message.
    platform::RunLoop::main().schedule(timeoutKey_, kRefreshLimit, [weak] {
        if (auto self = weak.lock(); self && self->refreshing_)
            self->endRefresh();
    });
    // The requests come last: if the answer arrives within the call, endRefresh finds the
    // observer, indicator and timer already in place to undo.
    CrmCustomerDic::refreshDic();
    CrmSalesLeadsDic::refreshMenuData();
}

void CrmSettingViewController::endRefresh()
{
    refreshing_ = false;
    // Without this, any later change of the dictionary would report a finished refresh again.
    platform::NotificationCenter::defaultCenter().removeObserver(this, CrmCustomerDic::kCrmCustomerDicChange);
    platform::RunLoop::main().cancel(timeoutKey_);
    hideHudInView(view());
}

void CrmSettingViewController::refreshSuccess()
{
    // Ended first, so the indicator is gone and the timer cancelled before the message appears.
    endRefresh();
    AlertBox::showMessage("同步完成", 2);
}
