/*
 * Offers the ways to send an invitation and the entries to the review lists. Section numbers tie
 * the table together: 0, 1 and 3 send the invitation, 2 is empty, and 4 holds the three review
 * lists. requestInviteText fills the strings that the cells and the sending code read, each time
 * the screen appears. A tap on a sending row goes through invite, which fetches first if there is
 * no text yet, and then to sendRest.
 */
#include "contacts/QZInviteVC.h"

#include "OAAppDelegate.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/NavigationAddition.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/ContactMessaging.h"
#include "contacts/QZInviteCell.h"
#include "contacts/QZInviteResultListVC.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <nlohmann/json.hpp>

#include <variant>

namespace {

const platform::Color kInviteHeaderColor = platform::Color { 0.925, 0.925, 0.957, 1 };

// Points at string literals, so a row can be copied and returned freely.
struct InviteRow {
    const char* icon;
    const char* text;
};

// Sections 0, 1 and 3 have one fixed row each; anything else falls through to the review rows.
// Section 4, row 1 gives the icon and text of the approved list.
InviteRow inviteRowAt(const platform::IndexPath& indexPath)
{
    switch (indexPath.section) {
    case 0: return { "invite_sms", "短信邀请" };
    case 1: return { "invite_weixin", "微信邀请" };
    case 3: return { "invite_copyinfo", "复制邀请信息" };
    default: break;
    }
    // This order has to match the states array in didSelectRow, or a row would open a list other
    // than the one it names.
    static constexpr InviteRow lists[] = { { "invite_tocheck", "待审核" }, { "invite_passed", "已通过" }, { "invite_refused", "已拒绝" } };
    return lists[indexPath.row % 3];
}

std::shared_ptr<platform::Image> inviteIcon(const std::string& name)
{
    // Named one by one so the picture list finds every name.
    if (name == "invite_sms") return bundleImage("invite_sms");
    if (name == "invite_weixin") return bundleImage("invite_weixin");
    if (name == "invite_copyinfo") return bundleImage("invite_copyinfo");
    if (name == "invite_tocheck") return bundleImage("invite_tocheck");
    if (name == "invite_passed") return bundleImage("invite_passed");
    // Doubles as the fallback, so a new icon name needs its own line above or it shows this
    // picture.
    return bundleImage("invite_refused");
}

} // namespace

QZInviteVC::QZInviteVC() = default;

void QZInviteVC::registerScreen()
{
    QZInviteCell::registerInterface();
    ScreenFactoryRegistry::registerFactory<std::monostate>(OAAppDelegate::kInviteViewController,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> { return std::make_shared<QZInviteVC>(); });
}

void QZInviteVC::viewDidLoad()
{
    QZViewController::viewDidLoad();
    attachBackButton(*this);
    setTitle(kTitle);
    auto root = view();
    root->setBackgroundColor(platform::Color { 0.929, 0.929, 0.957, 1 });
    tableView_ = std::make_shared<platform::TableView>(root->bounds(), platform::TableViewStyle::Plain);
    tableView_->setBackgroundColor(platform::Color { 0.929, 0.929, 0.957, 1 });
    auto self = std::static_pointer_cast<QZInviteVC>(sharedFromThis());
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    tableView_->setTableFooterView(std::make_shared<platform::View>());
    root->addSubview(tableView_);
}

void QZInviteVC::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // Fresh counts after a review made on a list.
    requestInviteText(nullptr);
}

// Refreshes the invitation strings and the pending count together, then redraws the table. A
// failed request shows a message and keeps the earlier values, so an invitation already fetched
// can still be sent.
void QZInviteVC::requestInviteText(std::function<void()> completion)
{
    std::weak_ptr<QZInviteVC> weak = std::static_pointer_cast<QZInviteVC>(sharedFromThis());
    apiRequest("user/settings/invitation", ApiRequestMethod::GET, nullptr,
        [weak, completion](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            // The outcome is handled even if the screen has gone: the strings are skipped, but a
            // failure is still shown and the completion still runs, which lets invite take down
            // its progress display.
            auto strong = weak.lock();
            if (status == "0" && isDictionary(data)) {
                if (strong) {
                    strong->inviteText_ = jsonStringAtPath(data, "shareData/message");
                    strong->pendingCount_ = jsonStringAtPath(jsonDictionaryAtPath(data, "approvalData"), "pendingCount");
                    {
                        const Json share = jsonDictionaryAtPath(data, "shareData");
                        strong->shareUrl_ = jsonStringAtPath(share, "shareUrl");
                        strong->shareTitle_ = jsonStringAtPath(share, "title");
                        strong->shareDescription_ = jsonStringAtPath(share, "description");
                    }
                    strong->tableView_->reloadData();
                }
            } else {
                AlertBox::showMessage(message.value_or(kUnknownErrorMessage), 2);
            }
            if (completion)
                completion();
        });
}

// Section 2 keeps its number but has no rows, so the table shows 1 + 1 + 0 + 1 + 3 = 6. Section 4
// must have as many rows as inviteRowAt and didSelectRow have entries.
int QZInviteVC::numberOfRows(platform::TableView&, int section)
{
    switch (section) {
    case 2: return 0;
    case 4: return 3;
    default: return 1;
    }
}

std::optional<double> QZInviteVC::heightForHeader(platform::TableView&, int section)
{
    // An empty section would otherwise still add a gap of 10 between its neighbours.
    if (section == 2)
        return 0;
    return section == 4 ? 60 : 10;
}

std::shared_ptr<platform::View> QZInviteVC::viewForHeader(platform::TableView& table, int section)
{
    auto header = std::make_shared<platform::View>();
    header->setBackgroundColor(kInviteHeaderColor);
    // The other headers are plain coloured gaps; this one carries the heading of the review lists.
    if (section == 4) {
        auto label = std::make_shared<platform::Label>(platform::Rect(16, 15, table.bounds().width(), 60));
        label->setText("审核");
        label->setFont(platform::Font::boldSystemFont(14));
        label->setTextColor(platform::Color::white(155.0 / 255));
        label->setBackgroundColor(platform::Color::clear());
        header->addSubview(label);
    }
    return header;
}

std::shared_ptr<platform::TableViewCell> QZInviteVC::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<QZInviteCell>(table.dequeueReusableCell(QZInviteCell::kInterfaceName));
    // Tries a reused cell, then the nib, then a plain cell, so the code below has a cell in each
    // case.
    if (!cell)
        cell = std::dynamic_pointer_cast<QZInviteCell>(loadViewFromNib(QZInviteCell::kInterfaceName));
    if (!cell)
        cell = std::make_shared<QZInviteCell>();
    const auto row = inviteRowAt(indexPath);
    cell->iconView()->setImage(inviteIcon(row.icon));
    cell->hintLabel()->setText(row.text);
    // Set for both cases because a reused cell may come from another section.
    cell->setAccessoryType(indexPath.section == 4 ? platform::TableViewCellAccessoryType::DisclosureIndicator
                                                  : platform::TableViewCellAccessoryType::None);
    const auto pending = pendingCount_;
    // The count is a string and is compared as one. "3" on the first review row shows "3条申请",
    // while "0" or an empty count, as before the first reply, hides the label.
    const bool showCount = indexPath.section == 4 && indexPath.row == 0 && !pending.empty() && pending != "0";
    cell->numberLabel()->setHidden(!showCount);
    if (showCount)
        cell->numberLabel()->setText(pending + "条申请");
    return cell;
}

void QZInviteVC::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    table.deselectRow(indexPath, false);
    if (indexPath.section == 4) {
        // Rows map to the server's state codes, which are not consecutive: row 2 opens state 4.
        // The codes are the ones titleForState knows.
        static constexpr int states[] = { 0, 1, 4 };
        if (auto list = ScreenFactoryRegistry::make(OAAppDelegate::kInviteResultListViewController,
                Json({ { "inviteType", states[indexPath.row % 3] } })))
            openViewController(list);
        return;
    }
    invite(indexPath);
}

void QZInviteVC::invite(const platform::IndexPath& indexPath)
{
    const int section = indexPath.section;
    // The review section never sends anything; didSelectRow has already dealt with it.
    if (section > 3)
        return;
    if (!inviteText_.empty()) {
        sendRest(section);
        return;
    }
    // Tapped before the settings came: ask again, then go on.
    auto shown = view();
    showHudInView(shown);
    std::weak_ptr<QZInviteVC> weak = std::static_pointer_cast<QZInviteVC>(sharedFromThis());
    // The section number is copied into the callback because the index path is a reference that
    // may not outlive this call.
    requestInviteText([weak, section, shown] {
        // Progress is taken down before sending, so it doesn't cover the message or composer that
        // follows.
        hideHudInView(shown);
        if (auto strong = weak.lock())
            strong->sendRest(section);
    });
}

void QZInviteVC::sendRest(int section)
{
    // Reached with no text when the second fetch failed or brought none. The tap then ends here,
    // and a failed fetch has already shown its message.
    if (inviteText_.empty())
        return;
    switch (section) {
    case 0:
        ContactMessaging::composeText({}, inviteText_);
        break;
    case 1:
        // WeChat gets two sends, the text first and then the link with its title, description and
        // picture.
        OAAppDelegate::sendTextContent(0, inviteText_);
        OAAppDelegate::sendLinkContent(0, shareUrl_, shareTitle_,
            shareDescription_, bundleImage("80x80"));
        break;
    case 3:
        platform::Pasteboard::general().setString(inviteText_);
        AlertBox::showMessage(kCopiedText, 2);
        break;
    default:
        break;
    }
}
