/*
 * Lists the join requests in one state and lets the user review them from a row or a detail
 * screen. The state is set before the view loads, since viewDidLoad takes the title and the empty
 * text from it. requestData then fills items_, which the table reads with one section for each
 * request, and shows or removes the empty view. A review made on a row ends in another fetch, and
 * one made on the detail screen is picked up when this list appears again.
 */
#include "contacts/QZInviteResultListVC.h"

#include "OAAppDelegate.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/NavigationAddition.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/QZInviteItem.h"
#include "contacts/QZInviteResultCell.h"
#include "contacts/QZInviteResultDetailVC.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <nlohmann/json.hpp>

QZInviteResultListVC::QZInviteResultListVC() = default;

void QZInviteResultListVC::registerScreen()
{
    QZInviteResultCell::registerInterface();
    ScreenFactoryRegistry::registerFactory<Json>(OAAppDelegate::kInviteResultListViewController,
        [](const Json& argument) -> std::shared_ptr<platform::ViewController> {
            auto list = std::make_shared<QZInviteResultListVC>();
            // An argument of {"inviteType": 4} opens the rejected list; without the key the type
            // is 0, the pending list.
            list->setInviteType(static_cast<int>(jsonIntegerAtPath(argument, "inviteType", 0)));
            return list;
        });
}

std::string QZInviteResultListVC::titleForState(int state)
{
    switch (state) {
    case 0: return "待审核";
    case 1: return "已通过";
    case 4: return "已拒绝";
    default: return {};
    }
}

void QZInviteResultListVC::review(const std::string& itemId, bool approve, std::function<void(const Json*)> completion)
{
    // Both decisions send the same body, so the path alone tells them apart.
    apiRequest(approve ? "user/approve" : "user/reject", ApiRequestMethod::POST, Json { { "id", itemId } },
        [completion](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            // The status is optional, and an absent one does not equal "0", so a reply without a
            // status counts as a failure.
            if (status == "0" && isDictionary(data)) {
                // The pointer refers to the reply's own data, so a completion that wants to keep
                // it must copy it before returning.
                completion(&data);
                return;
            }
            AlertBox::showMessage(message.value_or(kUnknownErrorMessage), 2);
            completion(nullptr);
        });
}

void QZInviteResultListVC::viewDidLoad()
{
    QZViewController::viewDidLoad();
    attachBackButton(*this);
    setTitle(titleForState(inviteType_));
    auto root = view();
    tableView_ = std::make_shared<platform::TableView>(root->bounds(), platform::TableViewStyle::Plain);
    tableView_->setBackgroundColor(platform::Color::rgb(232, 235, 237));
    auto self = std::static_pointer_cast<QZInviteResultListVC>(sharedFromThis());
    // The table gets weak pointers because this screen owns it; strong ones would keep both alive.
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    tableView_->setTableFooterView(std::make_shared<platform::View>());
    root->addSubview(tableView_);

    // Built here but not attached; requestData adds it when a fetch brings no items.
    blankParentView_ = std::make_shared<platform::View>(root->bounds());
    auto picture = bundleImage("invite_blank");
    // The fallback size keeps the layout defined when the picture can't be loaded. In a 320 wide
    // view a 120 wide picture starts at (320 - 120) / 2 = 100.
    const auto size = picture ? picture->size() : platform::Size { 120, 120 };
    auto imageView = std::make_shared<platform::ImageView>(platform::Rect((root->bounds().width() - size.width) / 2, 60, size.width, size.height));
    imageView->setImage(picture);
    blankParentView_->addSubview(imageView);
    auto label = std::make_shared<platform::Label>(platform::Rect(0, 195, 200, 20));
    label->setFont(platform::Font::systemFont(15));
    label->setTextColor(platform::Color::rgb(114, 121, 131));
    label->setText(inviteType_ == 0 ? "没有申请记录" : "没有审核记录");
    // Measured after the font and text are set, since the size depends on both.
    const auto fits = label->sizeThatFits(platform::Size { root->bounds().width(), 40 });
    label->setFrame(platform::Rect(0, 195, fits.width, fits.height));
    blankParentView_->addSubview(label);
    centerInSuperview(*label, true, false);
}

void QZInviteResultListVC::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    requestData();
}

void QZInviteResultListVC::requestData()
{
    auto shown = view();
    // Progress shows just while the list is empty, so a refresh keeps the old rows in view
    // undisturbed. The choice is captured, as items_ may have changed by the time the reply has to
    // undo it.
    const bool hud = items_.empty();
    if (hud)
        showHudInView(shown);
    std::weak_ptr<QZInviteResultListVC> weak = std::static_pointer_cast<QZInviteResultListVC>(sharedFromThis());
    apiRequest("user/pending?status=" + std::to_string(inviteType_), ApiRequestMethod::GET, nullptr,
        [weak, hud, shown](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            if (hud)
                hideHudInView(shown);
            // A failed fetch leaves the items and the table as they were.
            if (status != "0" || !isDictionary(data)) {
                AlertBox::showMessage(message.value_or(kUnknownErrorMessage), 2);
                return;
            }
            auto strong = weak.lock();
            if (!strong)
                return;
            // The items are replaced before the reload because the table's section count and cells
            // are read from them.
            strong->items_ = QZInviteItem::fromRawItems(jsonArrayAtPath(data, "items"));
            strong->tableView_->reloadData();
            if (strong->items_.empty())
                shown->addSubview(strong->blankParentView_);
            else
                strong->blankParentView_->removeFromSuperview();
        });
}

void QZInviteResultListVC::process(const std::shared_ptr<QZInviteItem>& item, bool pass)
{
    auto shown = view();
    showHudInView(shown);
    std::weak_ptr<QZInviteResultListVC> weak = std::static_pointer_cast<QZInviteResultListVC>(sharedFromThis());
    // On success the list is fetched again rather than edited in place, so the server decides
    // which requests still belong to this state. On failure review has already shown the message
    // and the rows stay.
    review(item->itemId, pass, [weak, shown](const Json* updated) {
        hideHudInView(shown);
        if (updated)
            if (auto strong = weak.lock())
                strong->requestData();
    });
}

std::shared_ptr<platform::TableViewCell> QZInviteResultListVC::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<QZInviteResultCell>(table.dequeueReusableCell(QZInviteResultCell::kInterfaceName));
    if (!cell)
        cell = std::make_shared<QZInviteResultCell>();
    // The section is the index, as each section has a single row.
    auto item = items_.at(indexPath.section);
    cell->setData(item);
    std::weak_ptr<QZInviteResultListVC> weak = std::static_pointer_cast<QZInviteResultListVC>(sharedFromThis());
    // The blocks hold the item and not its position, so a tap acts on the request the cell showed
    // even if a reload has moved the rows. They are set again on each use because a reused cell
    // still carries the blocks of its earlier request.
    cell->refuseBlock = [weak, item] {
        if (auto strong = weak.lock())
            strong->process(item, false);
    };
    cell->passBlock = [weak, item] {
        if (auto strong = weak.lock())
            strong->process(item, true);
    };
    return cell;
}

void QZInviteResultListVC::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    auto detail = std::make_shared<QZInviteResultDetailVC>();
    detail->setData(items_.at(indexPath.section));
    openViewController(detail);
}
