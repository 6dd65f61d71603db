/*
 * Shows one member's page: a header with avatar, name, badge and message button above two
 * side-by-side pages, personal details and recent work. The member handed to the constructor is
 * swapped for the directory's current copy when the page appears and when contacts change while it
 * is showing. Recent work is kept per kind: a cached first page is shown first, the server's first
 * page replaces it, and later pages are merged in as the list reaches its end. A reply lands in
 * the record of the kind it was asked for, even if the filter has moved on. Vertical drags are
 * shared between the collapsing header and the tables.
 */
#include "contacts/QZContactDetails1ViewController.h"

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/Timing.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "SDK/customViews/LayoutAids/LoadMoreCell.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "SDK/customViews/RefreshTableHeaderView.h"
#include "baseViewController/NavigationAddition.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/Thread.h"
#include "contacts/ContactDetailsCell.h"
#include "contacts/ContactInfoItem.h"
#include "contacts/ContactMessaging.h"
#include "contacts/DepartmentNames.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDoc.h"
#include "contacts/QZContactTableViewCell1.h"
#include "contacts/QZUserContactBook.h"
#include "media/viewer/VWBasicImage.h"
#include "media/viewer/VWBasicImageSource.h"
#include "media/viewer/VWImageViewerViewController.h"
#include "platform/foundation/JsonParse.h"
#include "platform/net/QueryEncoding.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ValueControls.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverActionSheet.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "shell/ObjectTypeRouter.h"
#include "store/ImageCache.h"
#include "store/LocalCache.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <unordered_set>
#include <variant>

namespace {

// The header view holds these 120 points and the 44-point tab bar below them, so the pages start
// at 164. Collapsing slides the view up by 120, which leaves just the tab bar in sight.
constexpr double kDetailsHeaderHeight = 120;
constexpr double kDetailsTabBarHeight = 44;
const platform::Color kDetailsTabBlue = platform::Color::rgb(40, 136, 229);
// One time for every member page: taps on work items closer than this are
// one tap.
double gLastWorkItemTap = 0;
// In seconds. After a tap accepted at 10.0, one at 10.2 is dropped without restarting the gap, so
// one at 10.35 counts again.
constexpr double kWorkItemTapGap = 0.3;

// One entry of the work filter. The type is sent to the server and is also the key of the kind's
// record and of its cached page; the title goes on the sheet and, once chosen, on the filter
// label.
struct WorkKindChoice {
    std::int64_t type;
    const char* title;
};
// The sheet lists the kinds in this order. 0 asks for all of them together; the other numbers are
// the ones openWorkItem lets through, so a kind added here also needs a case there before its rows
// open.
constexpr WorkKindChoice kWorkKindChoices[] = {
    { 0, "全部" }, { 106, "外勤" }, { 101, "汇报" }, { 103, "任务" }, { 105, "分享" }, { 104, "公告" },
};

std::shared_ptr<platform::Button> detailsButton(const std::string& title, platform::Rect frame)
{
    auto button = std::make_shared<platform::Button>(frame);
    button->setTitle(title);
    return button;
}

// A button whose action needs to know where the finger was: its sheet pops
// up at the touch.
class TouchPointButton : public platform::Button {
public:
    using Button::Button;
    std::function<void(platform::Point)> onTapAt;

protected:
    // Runs onTapAt and nothing else, with the finger's position in window coordinates. The action
    // has to be set there, not through addTarget as for the page's other buttons.
    void tapped(const platform::Touch& touch) override
    {
        if (onTapAt)
            onTapAt(touch.windowLocation);
    }
};

// How far the work table is pulled before letting go reloads it, and the
// insets that keep its refresh header and the load-more footer in view.
constexpr double kPullToRefreshOffset = -65;
// A pull has to reach 65 to start a reload, but the table then rests 60 down until the reply
// arrives.
constexpr double kRefreshHeaderInset = 60;
constexpr double kRefreshFooterInset = 52;
constexpr double kRefreshFooterHeight = 57;

} // namespace

// Keeps the member and nothing more: the views and handlers need a shared pointer to this object,
// which does not exist yet during construction. The member may be null; methods that use it check
// first or rely on their caller's check.
QZContactDetails1ViewController::QZContactDetails1ViewController(std::shared_ptr<QPAddressBookUser> user)
    : user_(std::move(user))
{
}

// Creates the page in a shared pointer from the start, which sharedFromThis in the other methods
// depends on.
std::shared_ptr<QZContactDetails1ViewController> QZContactDetails1ViewController::initWithUser(std::shared_ptr<QPAddressBookUser> user)
{
    return std::make_shared<QZContactDetails1ViewController>(std::move(user));
}

// Registers the two cell kinds and puts the page in the screen registry, so that other screens can
// open it by name with a member as the argument. It has to run before one of them asks for the
// page.
void QZContactDetails1ViewController::registerScreen()
{
    ContactDetailsCell::registerInterface();
    QZContactTableViewCell1::registerInterface();
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<QPAddressBookUser>>(ScreenFactoryRegistry::kContactDetailsViewController,
        [](const std::shared_ptr<QPAddressBookUser>& user) -> std::shared_ptr<platform::ViewController> {
            return initWithUser(user);
        });
}

std::shared_ptr<platform::TableView> QZContactDetails1ViewController::workItemsTableview() const
{
    return workItemsTableview_;
}

// Tells the two tables apart, since this object is data source and delegate of both. It compares
// addresses as the base class because the work table is held as a derived type. Before the views
// exist the answer is false.
bool QZContactDetails1ViewController::isWork(const platform::TableView& table) const
{
    return workItemsTableview_ && &table == static_cast<const platform::TableView*>(workItemsTableview_.get());
}

// Builds the whole view tree once with fixed frames; texts and pictures come later from updateUI.
// Later steps rely on earlier ones: the pages are placed by the header's height, and the pan
// handlers need both tables and the paging view.
void QZContactDetails1ViewController::buildViews()
{
    auto root = view();
    // The root view may have no size yet, so the screen's width stands in for a zero width, and
    // the height is taken as at least 480 to keep the page heights positive.
    const double width = root->bounds().width() > 0 ? root->bounds().width() : platform::Screen::main().width();
    const double height = std::max(root->bounds().height(), 480.0);
    root->setBackgroundColor(platform::Color::rgb(240, 242, 245));
    auto self = std::static_pointer_cast<QZContactDetails1ViewController>(sharedFromThis());
    // Handlers hold the page weakly. The page owns these views and the views own their handlers,
    // so a strong pointer would form a cycle and the page would never be freed.
    std::weak_ptr<QZContactDetails1ViewController> weak = self;

    headerView_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, kDetailsHeaderHeight + kDetailsTabBarHeight));
    headerView_->setBackgroundColor(kDetailsTabBlue);
    root->addSubview(headerView_);
    thumbIcon_ = std::make_shared<platform::ImageView>(platform::Rect(20, 25, 64, 64));
    thumbIcon_->setContentMode(platform::ContentMode::ScaleAspectFill);
    thumbIcon_->setClipsToBounds(true);
    // Half of the 64-point side, which makes the avatar a circle; the clipping set above is what
    // cuts the picture to it.
    thumbIcon_->setCornerRadius(32);
    thumbIcon_->setUserInteractionEnabled(true);
    thumbIcon_->setAccessibilityIdentifier("QZContactDetails1ViewController.avatar");
    thumbIcon_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto strong = weak.lock())
            strong->showDetailThumb();
    }));
    headerView_->addSubview(thumbIcon_);
    nameLabel_ = std::make_shared<platform::Label>(platform::Rect(100, 28, 150, 24));
    nameLabel_->setFont(platform::Font::boldSystemFont(18));
    nameLabel_->setTextColor(platform::Color::whiteColor());
    headerView_->addSubview(nameLabel_);
    statusView_ = std::make_shared<platform::ImageView>(platform::Rect(200, 32, 16, 16));
    headerView_->addSubview(statusView_);
    jobTitleLabel_ = std::make_shared<platform::Label>(platform::Rect(100, 58, 200, 20));
    jobTitleLabel_->setFont(platform::Font::systemFont(14));
    jobTitleLabel_->setTextColor(platform::Color::white(1, 0.8));
    headerView_->addSubview(jobTitleLabel_);
    sendMsgBtn_ = detailsButton("发消息", platform::Rect(width - 90, 52, 74, 30));
    sendMsgBtn_->setAccessibilityIdentifier("QZContactDetails1ViewController.sendMsg");
    sendMsgBtn_->setBackgroundColor(platform::Color::white(1, 0.25));
    sendMsgBtn_->setCornerRadius(4);
    sendMsgBtn_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->onSendMsg();
    });
    headerView_->addSubview(sendMsgBtn_);

    switchContainerView_ = std::make_shared<platform::View>(platform::Rect(0, kDetailsHeaderHeight, width, kDetailsTabBarHeight));
    switchContainerView_->setBackgroundColor(platform::Color::whiteColor());
    headerView_->addSubview(switchContainerView_);
    // The personal tab must stay first: the loop index gives the button's place and also the
    // indicator's tag, 100 for personal and 101 for work, which setIsWorkContentTabEnabled looks
    // up. With a width of 320 the buttons start at 0 and 160.
    const std::pair<int, const char*> tabs[] = { { kPersonalTabTag, "个人信息" }, { kWorkTabTag, "最近工作" } };
    for (std::size_t i = 0; i < 2; ++i) {
        auto button = detailsButton(tabs[i].second, platform::Rect(double(i) * width / 2, 0, width / 2, kDetailsTabBarHeight - 2));
        button->setTag(tabs[i].first);
        const int tag = tabs[i].first;
        button->addTarget(platform::ControlEvent::TouchUpInside, [weak, tag](platform::Control&) {
            if (auto strong = weak.lock())
                strong->didTouchSwithButton(tag);
        });
        switchContainerView_->addSubview(button);
        // The line takes the bottom 2 of the tab bar's 44 points, which is why the buttons are
        // made 2 points shorter.
        auto indicator = std::make_shared<platform::View>(platform::Rect(double(i) * width / 2, kDetailsTabBarHeight - 2, width / 2, 2));
        indicator->setBackgroundColor(kDetailsTabBlue);
        indicator->setTag(100 + int(i));
        switchContainerView_->addSubview(indicator);
    }

    // With a root of 320 by 480 the pages start at 164 and are 316 high, and the paging view's
    // content is 640 wide: personal details at x 0, recent work at x 320.
    const double pageTop = kDetailsHeaderHeight + kDetailsTabBarHeight;
    const double pageHeight = height - pageTop;
    scrollView_ = std::make_shared<platform::ScrollView>(platform::Rect(0, pageTop, width, pageHeight));
    scrollView_->setPagingEnabled(true);
    scrollView_->setContentSize(platform::Size { 2 * width, pageHeight });
    scrollView_->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(self));
    root->addSubview(scrollView_);

    personalInfoTableView_ = std::make_shared<platform::TableView>(platform::Rect(0, 0, width, pageHeight), platform::TableViewStyle::Grouped);
    personalInfoTableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    personalInfoTableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    auto footerLine = std::make_shared<platform::View>(platform::Rect(0, 0, width, 1));
    footerLine->setBackgroundColor(platform::Color::rgb(216, 216, 216));
    personalInfoTableView_->setTableFooterView(footerLine);
    scrollView_->addSubview(personalInfoTableView_);

    workItemsTableContainerView_ = std::make_shared<platform::View>(platform::Rect(width, 0, width, pageHeight));
    scrollView_->addSubview(workItemsTableContainerView_);
    // Covers the left half of the 36-point strip above the work table, where the kind and the
    // count are written. It is the touch-aware button because the filter sheet opens at the
    // finger.
    auto filterButton = std::make_shared<TouchPointButton>(platform::Rect(0, 0, width / 2, 36));
    filterButton->setAccessibilityIdentifier("QZContactDetails1ViewController.filter");
    filterButton->onTapAt = [weak](platform::Point touch) {
        if (auto strong = weak.lock())
            strong->didTouchFilterBtn(touch);
    };
    workItemsTableContainerView_->addSubview(filterButton);
    workItemsTypeLabel_ = std::make_shared<platform::Label>(platform::Rect(15, 8, 60, 20));
    workItemsTypeLabel_->setFont(platform::Font::systemFont(14));
    workItemsTypeLabel_->setText("全部");
    workItemsTableContainerView_->addSubview(workItemsTypeLabel_);
    workItemsCountLabel_ = std::make_shared<platform::Label>(platform::Rect(75, 8, 80, 20));
    workItemsCountLabel_->setFont(platform::Font::systemFont(14));
    workItemsCountLabel_->setTextColor(platform::Color::rgb(150, 150, 150));
    workItemsTableContainerView_->addSubview(workItemsCountLabel_);
    workItemsTableview_ = std::make_shared<PullRefreshTableView>(platform::Rect(0, 36, width, pageHeight - 36));
    workItemsTableview_->setAccessibilityIdentifier("QZContactDetails1ViewController.workTable");
    // Pulled down for a reload even when its rows do not fill it.
    workItemsTableview_->setAlwaysBounceVertical(true);
    workItemsTableview_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    workItemsTableview_->setBackgroundColor(platform::Color::rgb(240, 242, 245));
    workItemsTableview_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    workItemsTableview_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    workItemsTableContainerView_->addSubview(workItemsTableview_);
    // Comes after both tables and the paging view are made, because it hooks into the pan
    // recognizers of all three.
    addPanTargets();
    // Built once and kept, since the work table shows it as its single row when a kind has no
    // items. The label sits 120 down in a row that heightForRow makes 290 high.
    emptyCell_ = std::make_shared<platform::TableViewCell>();
    emptyCell_->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    emptyCell_->setBackgroundColor(platform::Color::clear());
    auto emptyLabel = std::make_shared<platform::Label>(platform::Rect(0, 120, width, 24));
    emptyLabel->setText("暂无最近工作");
    emptyLabel->setTextAlignment(platform::TextAlignment::Center);
    emptyLabel->setTextColor(platform::Color::rgb(150, 150, 150));
    emptyCell_->contentView()->addSubview(emptyLabel);
}

void QZContactDetails1ViewController::viewDidLoad()
{
    // The order matters: the views are built before updateUI fills them and before the tab is set,
    // and the kind is chosen before the two loading calls, which both read it.
    QZViewController::viewDidLoad();
    attachBackButton(*this);
    setTitle(kTitle);
    buildViews();
    updateUI();
    // Forced once so the personal tab's colours and indicators apply.
    isWorkContentTabEnabled_ = true;
    setIsWorkContentTabEnabled(false);
    workType_ = 0;
    // The cached page comes first so that the list has something to show while pullDownToRefresh
    // waits for the server, whose reply then replaces it.
    preloadCacheFromDB();
    pullDownToRefresh();
}

void QZContactDetails1ViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    std::weak_ptr<QZContactDetails1ViewController> weak = std::static_pointer_cast<QZContactDetails1ViewController>(sharedFromThis());
    // Registered on each appearance and removed in viewWillDisappear under the same name and
    // observer, so a page that is covered gets no calls; the direct call below catches up on what
    // changed meanwhile.
    observeNotification(QZContactDoc::kContactChangedNotify, this, [weak](const platform::Notification&) {
        if (auto strong = weak.lock())
            strong->onContactDataReady();
    });
    // Has to come before the rows are built, because it may replace user_ with a newer copy from
    // the directory.
    onContactDataReady();
    onUserRoleChanged();
    // The personal rows are rebuilt here, on each appearance. A contact change while the page is
    // showing refreshes the header through updateUI but not these rows.
    buildPersonalInfoDatas();
    personalInfoTableView_->reloadData();
    onUserRoleChanged();
}

void QZContactDetails1ViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    // Asks the directory instead of trusting user_, because onContactDataReady keeps the old
    // object when the directory no longer knows the id. A page without a member counts as an
    // account that does not exist.
    auto current = user_ ? QZContactDoc::instance().getUserWithId(user_->userID()) : nullptr;
    const char* problem = nullptr;
    if (!current || current->userID().empty())
        problem = "账户不存在";
    else if (current->isDeleted())
        problem = "账户已经删除";
    if (!problem)
        return;
    AlertBox::showMessage(problem, 2);
    // The block captures nothing: it closes whatever screen is on top when it runs, 0.1 seconds
    // later, and does not need this page to be alive.
    performBlockOnMainThreadAfterDelay([] { popOrDismissTop(true); }, 0.1);
}

void QZContactDetails1ViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    stopObservingNotification(QZContactDoc::kContactChangedNotify, this);
}

// Swaps in the directory's current object for the same id. If the directory has none, or one with
// an empty id, the old object stays so the page still has something to draw.
void QZContactDetails1ViewController::onContactDataReady()
{
    if (!user_)
        return;
    auto current = QZContactDoc::instance().getUserWithId(user_->userID());
    if (current && !current->userID().empty())
        user_ = current;
    // A change may arrive before the views are loaded; viewDidLoad then draws the new member
    // itself.
    if (isViewLoaded())
        updateUI();
}

void QZContactDetails1ViewController::updateUI()
{
    // A missing name label means buildViews has not run, and none of the views used below exist.
    if (!user_ || !nameLabel_)
        return;
    qrb::setImageWithURL(thumbIcon_, user_->thumbnail(), ImageScaleSmall, bundleImage("man100.png"));
    nameLabel_->setText(user_->fullName());
    jobTitleLabel_->setText(user_->jobTitle());
    // A blocked or not yet activated member cannot be messaged from here, so the button is hidden.
    // This is worked out on each update, so it comes back once the status changes.
    const bool hidden = user_->isBlocked() || user_->isUnActivated();
    sendMsgBtn_->setHidden(hidden);
    sendMsgBtnBottom_ = hidden ? -54 : 5;
    refreshStatus();
}

// Fits the name label to its text and places the badge 16 points after it. Callers run it after
// the name or the status changes, as both move or resize the badge.
void QZContactDetails1ViewController::refreshStatus()
{
    if (!user_ || !nameLabel_)
        return;
    const auto nameFrame = nameLabel_->frame();
    // The huge width lets the text take one line of its natural length, and only the height is
    // kept from the old frame. A name 54 wide starting at 100 ends at 154, so the badge goes to
    // 170.
    const auto fits = nameLabel_->sizeThatFits(platform::Size { 1e6, nameFrame.height() });
    nameLabel_->setFrame(platform::Rect(nameFrame.x(), nameFrame.y(), fits.width, nameFrame.height()));
    const auto statusFrame = statusView_->frame();
    const auto image = user_->getStatusImagePath();
    // An empty path means the member has no badge; the old picture is cleared as well as hidden.
    statusView_->setHidden(image.empty());
    auto picture = image.empty() ? nullptr : bundleImage(image);
    statusView_->setImage(picture);
    // The badges are words ("管理员"): the icon keeps its height and takes
    // the width the picture's proportions give it.
    double width = statusFrame.height();
    // A 60 by 20 picture in a 16-high icon becomes 48 wide. Working from the height, which never
    // changes, means repeated calls do not stretch the icon. Without a picture, or with one of no
    // height, the icon stays square and nothing is divided by zero.
    if (picture && picture->size().height > 0)
        width = statusFrame.height() * picture->size().width / picture->size().height;
    statusView_->setFrame(platform::Rect(nameLabel_->frame().maxX() + 16, statusFrame.y(), width, statusFrame.height()));
}

// Shows or removes the "更多" button according to who is looking at whom. It is called again on each
// appearance because either side's role may have changed since.
void QZContactDetails1ViewController::onUserRoleChanged()
{
    if (!user_)
        return;
    auto& me = QZUser::currentUser();
    // An administrator gets the button for normal members other than the secretary. A super
    // manager also gets it for administrators, whom an ordinary administrator cannot manage from
    // here.
    const bool show = (ContactBook::isAdmin(me) && user_->isNormal() && !user_->isSecretary())
        || (me.isSuperManager() && user_->isAdmin());
    if (!show) {
        // Clearing it matters when an earlier call put the button there and the viewer or the
        // member has since changed role.
        navigationItem().setRightBarButtonItem(nullptr);
        return;
    }
    std::weak_ptr<QZContactDetails1ViewController> weak = std::static_pointer_cast<QZContactDetails1ViewController>(sharedFromThis());
    auto more = barButtonWithImage(bundleImage("remind_iocn_more"), [weak](auto&&...) {
        if (auto strong = weak.lock())
            strong->rightButtonClick();
    });
    more->setAccessibilityLabel("更多");
    navigationItem().setRightBarButtonItem(more);
}

void QZContactDetails1ViewController::rightButtonClick()
{
    // The settings screen is found by name and receives the id alone. If the registry returns no
    // screen, the tap does nothing.
    if (auto screen = ScreenFactoryRegistry::make("QZOtherDetailSetting", user_ ? user_->userID() : std::string()))
        openViewController(screen);
}

void QZContactDetails1ViewController::onEditProfile()
{
    if (auto screen = ScreenFactoryRegistry::make("QZProfileViewController", std::monostate {}))
        openViewController(screen);
}

// Rebuilds the rows from user_ in three groups: contact, work and about. Empty groups are left
// out, so a section number is not tied to a group; the table methods must go through
// personalInfoData_. Reload the table afterwards, or its row counts no longer match.
void QZContactDetails1ViewController::buildPersonalInfoDatas()
{
    personalInfoData_.clear();
    if (!user_)
        return;
    std::vector<std::shared_ptr<ContactInfoItem>> contact, work, about;
    // Drops a field with an empty value, so the calls below can pass what the member has without
    // checking. The type tells the row what kind of value it holds.
    auto add = [](auto& section, const char* name, const std::string& value, int type) {
        if (!value.empty())
            section.push_back(makeContactInfoItem(name, value, type));
    };
    add(contact, "手机号", user_->mobile(), ContactInfoItem::Mobile);
    add(contact, "座机", user_->phone(), ContactInfoItem::Landline);
    add(contact, "电子邮箱", user_->email(), ContactInfoItem::Email);
    // The department row is left out altogether when the skin reports this support.
    if (!QRBSkinManager::shareInstance().shouldSupportPellor()) {
        const auto departments = joinDepartmentNames(QZContactDoc::instance().getUserDepartments(user_->userID()));
        add(work, "部门", departments, ContactInfoItem::Text);
    }
    // Both dates are checked before formatting, because the check inside add sees the formatted
    // text and not the date itself.
    if (!user_->joinAt().empty())
        add(work, "入职时间", formatedDateStringStyle6_1(user_->joinAt()), ContactInfoItem::Text);
    if (!user_->birthday().empty())
        add(work, "生日", formatedDateStringStyle6_1(user_->birthday()), ContactInfoItem::Text);
    add(work, "QQ号", user_->qqId(), ContactInfoItem::Text);
    add(about, "介绍", user_->introduction(), ContactInfoItem::Text);
    // A field of white space only keeps its row, with an empty value.
    for (auto* section : { &contact, &work, &about })
        if (!section->empty())
            personalInfoData_.push_back(*section);
}

// Opens the chat room through a newly made thread that carries the title, the target type and the
// member's id.
void QZContactDetails1ViewController::onSendMsg()
{
    if (!user_)
        return;
    auto thread = std::make_shared<Thread>();
    thread->setTitle(user_->fullName());
    // The target type is text, not a number: "7" for the secretary and "2" for any other member.
    thread->setTargetType(user_->isSecretary() ? "7" : "2");
    thread->setTargetId(user_->userID());
    if (auto room = ScreenFactoryRegistry::make("QZChatRoom", thread))
        openViewController(room);
}

void QZContactDetails1ViewController::dialMobile()
{
    if (!user_)
        return;
    // Copied once, so the number dialled is the one shown in the question even if user_ is
    // replaced while the alert is open. With an empty number the alert still appears, but
    // confirming does nothing.
    const auto mobile = user_->mobile();
    auto alert = platform::AlertController::create(ContactDetailsCell::kCallTitle,
        "确定要给" + user_->fullName() + "(" + mobile + ")拨打电话吗？", platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default, [mobile](platform::AlertAction&) {
        if (!mobile.empty())
            ContactMessaging::dial(mobile);
    }));
    presentViewController(alert, true);
}

void QZContactDetails1ViewController::sendSMS()
{
    if (!user_)
        return;
    // Stays empty when the member has no mobile number; the message screen then opens without a
    // recipient.
    std::vector<std::string> recipients;
    if (!user_->mobile().empty())
        recipients.push_back(user_->mobile());
    auto navigation = navigationController();
    // Presented from the navigation controller when there is one, otherwise from this page.
    ContactMessaging::composeText(recipients, "", navigation ? std::static_pointer_cast<platform::ViewController>(navigation) : sharedFromThis());
}

// Opens the avatar in the full-screen viewer as a source with a single picture, hence the start
// index 0.
void QZContactDetails1ViewController::showDetailThumb()
{
    if (!user_)
        return;
    const auto thumbnail = user_->thumbnail();
    auto item = VWBasicImage::initWithImageURL(thumbnail);
    // The small avatar is cached under the picture's address with "/small" added. If it is there,
    // the viewer gets it as the small picture to go with the large one.
    if (auto small = ImageCache::sharedCache().imageForURL(thumbnail + "/small"))
        item->setSmallImage(small);
    auto source = std::make_shared<VWBasicImageSource>(std::vector<std::shared_ptr<VWImage>> { item });
    auto viewer = std::make_shared<VWImageViewerViewController>(source, 0);
    viewer->delegate = std::static_pointer_cast<QZContactDetails1ViewController>(sharedFromThis());
    viewer->show();
}

// Brings the navigation bar back, without animation, as the viewer closes.
void QZContactDetails1ViewController::imageViewerViewControllerWillDismissViewControllerAnimated(VWImageViewerViewController&, bool)
{
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
}

// Builds the administration menu at the touch. What it offers depends on the viewer and on the
// member's status at this moment, so the sheet is made anew each time and an open one is dismissed
// first.
void QZContactDetails1ViewController::showActionSheet(platform::Point touch)
{
    if (!user_)
        return;
    std::weak_ptr<QZContactDetails1ViewController> weak = std::static_pointer_cast<QZContactDetails1ViewController>(sharedFromThis());
    if (roleActionSheet_)
        roleActionSheet_->dismiss();
    roleActionSheet_ = platform::PopoverActionSheet::create("");
    // Takes a member function so that the entries share one handler, which closes the sheet and
    // then runs the action on the page, if the page still exists.
    auto add = [&](const std::string& title, std::shared_ptr<platform::Image> image, void (QZContactDetails1ViewController::*action)()) {
        roleActionSheet_->addEntryWithImage(title, std::move(image), [weak, action](platform::PopoverActionSheet&) {
            auto strong = weak.lock();
            if (!strong)
                return;
            // The field is emptied before the sheet is dismissed and the action runs, so an action
            // that opens the menu again does not find the old sheet. The local pointer keeps the
            // sheet alive until it has been dismissed.
            if (auto sheet = std::exchange(strong->roleActionSheet_, nullptr))
                sheet->dismiss();
            (strong.get()->*action)();
        });
    };
    if (QZUser::currentUser().isSuperManager())
        add(user_->isAdmin() ? "取消管理员" : "设为管理员", bundleImage("contact_set_admin.png"), &QZContactDetails1ViewController::onTapAdmin);
    // A member who is neither blocked nor activated has no status to switch between and gets no
    // such entry; onTapBlockAccount makes the same test.
    if (user_->isBlocked() || user_->isActivated())
        add(user_->isBlocked() ? "启用该账号" : "停用该账号", bundleImage("contact_block.png"),
            &QZContactDetails1ViewController::onTapBlockAccount);
    if (!user_->isDeleted())
        add("删除该账号", bundleImage("contact_delete.png"), &QZContactDetails1ViewController::onTapDeleteAccount);
    roleActionSheet_->setBaseColor(platform::Color::rgb(40, 62, 84, 0.9));
    roleActionSheet_->setCornerRadius(0);
    roleActionSheet_->setSize(platform::Size { 150, 300 });
    roleActionSheet_->showAtPoint(touch, view());
}

void QZContactDetails1ViewController::onTapAdmin()
{
    if (!user_)
        return;
    // Remembered before the request, because the reply is judged by whether the role differs from
    // this. If the role did not change, no success message is shown.
    const bool wasAdmin = user_->isAdmin();
    std::weak_ptr<QZContactDetails1ViewController> weak = std::static_pointer_cast<QZContactDetails1ViewController>(sharedFromThis());
    // The block keeps its own pointer to the member, so it compares the object the request was
    // made on even if user_ has been replaced in the meantime.
    auto user = user_;
    user->makeChangeAdminRoleRequest([weak, user, wasAdmin] {
        if (user->isAdmin() != wasAdmin)
            AlertBox::showMessage(wasAdmin ? "管理员取消成功" : "管理员设置成功", 2);
        if (auto strong = weak.lock())
            strong->refreshStatus();
    });
}

// Sends the new status for one member and applies it locally once the server has accepted it. It
// uses user_ without a check, so callers must make sure there is one, as both do here.
void QZContactDetails1ViewController::setStatusOnServer(const std::string& status)
{
    showGlobalLoading();
    std::weak_ptr<QZContactDetails1ViewController> weak = std::static_pointer_cast<QZContactDetails1ViewController>(sharedFromThis());
    auto user = user_;
    // The body is a list with a single entry, in the form {"data":[{"id":...,"status":...}]}.
    const Json body = { { "data", Json::array({ { { "id", user->userID() }, { "status", status } } }) } };
    apiRequest("contacts/status", ApiRequestMethod::POST, body,
        [weak, user, status](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& replyStatus) {
            // Comes first so that the loading cover goes away on failure too, and even when the
            // page is gone.
            hideGlobalLoading();
            // A reply without any status also differs from "0" and is treated as a failure; the
            // member's local status is then left as it was.
            if (replyStatus != "0") {
                AlertBox::showMessage(message.value_or(kUnknownErrorMessage), 2);
                return;
            }
            // After a deletion there is nothing left to redraw, so the page goes back instead of
            // refreshing the badge.
            if (status == QPAddressBookUser::kStatusDeleted) {
                QPAddressBookUser::getUserWithId(user->userID())->setStatus(status);
                if (auto strong = weak.lock())
                    backButtonPressed(*strong);
                return;
            }
            user->setStatus(status);
            if (auto strong = weak.lock())
                strong->refreshStatus();
        });
}

void QZContactDetails1ViewController::onTapBlockAccount()
{
    // Tested again here because the status may have changed while the menu was open.
    if (!user_ || !(user_->isActivated() || user_->isBlocked()))
        return;
    // Blocked turns to activated, and activated to blocked.
    setStatusOnServer(user_->isBlocked() ? QPAddressBookUser::kStatusActivated : QPAddressBookUser::kStatusBlocked);
}

// Only asks; the request is sent from deleteAccount after "确定". The alert's action holds the page
// weakly, so confirming after the page is gone does nothing.
void QZContactDetails1ViewController::onTapDeleteAccount()
{
    std::weak_ptr<QZContactDetails1ViewController> weak = std::static_pointer_cast<QZContactDetails1ViewController>(sharedFromThis());
    auto alert = platform::AlertController::create("删除账户", "确定要删除该账户？", platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto strong = weak.lock())
            strong->deleteAccount();
    }));
    presentViewController(alert, true);
}

void QZContactDetails1ViewController::deleteAccount()
{
    if (user_)
        setStatusOnServer(QPAddressBookUser::kStatusDeleted);
}

void QZContactDetails1ViewController::back()
{
    dismissViewController(true);
}

// --- Tabs ---

void QZContactDetails1ViewController::setIsWorkContentTabEnabled(bool enabled)
{
    // Called for each scroll step, so an unchanged tab returns at once instead of starting the
    // animation again. This is also why viewDidLoad flips the flag before its first call.
    if (enabled == isWorkContentTabEnabled_)
        return;
    isWorkContentTabEnabled_ = enabled;
    if (!switchContainerView_)
        return;
    if (auto personal = std::dynamic_pointer_cast<platform::Button>(switchContainerView_->viewWithTag(kPersonalTabTag)))
        personal->setTitleColor(enabled ? platform::Color::black() : kDetailsTabBlue);
    if (auto work = std::dynamic_pointer_cast<platform::Button>(switchContainerView_->viewWithTag(kWorkTabTag)))
        work->setTitleColor(enabled ? kDetailsTabBlue : platform::Color::black());
    // The alpha of the personal indicator; the work indicator takes the opposite, so one line
    // fades in as the other fades out.
    const double alpha = enabled ? 0 : 1;
    auto personalIndicator = switchContainerView_->viewWithTag(100);
    auto workIndicator = switchContainerView_->viewWithTag(101);
    platform::View::animate(0.3, [personalIndicator, workIndicator, alpha] {
        if (personalIndicator)
            personalIndicator->setAlpha(alpha);
        if (workIndicator)
            workIndicator->setAlpha(1 - alpha);
    });
}

// Handles a tap on a tab: marks the tab, then slides the paging view to its page. A tap on the
// current tab changes nothing and does not scroll.
void QZContactDetails1ViewController::didTouchSwithButton(int tag)
{
    const bool before = isWorkContentTabEnabled_;
    setIsWorkContentTabEnabled(tag == kWorkTabTag);
    if (before == isWorkContentTabEnabled_ || !scrollView_)
        return;
    scrollView_->setContentOffset(platform::Point { isWorkContentTabEnabled_ ? scrollView_->bounds().width() : 0, 0 }, true);
}

// Receives scrolling from the paging view and from both tables. The work table's movement drives
// its refresh insets and next page, the paging view's selects the tab, and the personal table's is
// ignored.
void QZContactDetails1ViewController::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    if (workItemsTableview_ && &scrollView == workItemsTableview_.get()) {
        // Movement that does not come from a finger, such as the inset animations here, must not
        // change the insets again.
        if (!scrollView.isDragging())
            return;
        const double offset = scrollView.contentOffset().y;
        const auto inset = scrollView.contentInset();
        // While the refresh area is held open, scrolling the list up closes it step by step: with
        // a top inset of 60 and an offset of -20, the inset becomes 20. Once the offset reaches 0,
        // just the footer's inset is left.
        if (offset >= -inset.top && offset < 0)
            scrollView.setContentInset(platform::EdgeInsets { std::min(-offset, kRefreshHeaderInset), 0, 0, 0 });
        else if (offset >= 0)
            scrollView.setContentInset(platform::EdgeInsets { 0, 0, kRefreshFooterInset, 0 });
        // Past the end: the next page loads under a footer that says so.
        const double contentHeight = scrollView.contentSize().height;
        const double tableHeight = scrollView.bounds().height();
        // With 1000 points of content in a 400-point table this holds beyond 600; with 200 points
        // of content it holds beyond 0. The footer itself prevents repeats: while it is there no
        // second load is scheduled, and doneLoadingTableViewData removes it.
        if (offset > contentHeight - std::min(contentHeight, tableHeight) && !workItemsTableview_->refreshFooterView()
            && !workItemDataForType(workType_).empty()) {
            auto footer = std::make_shared<RefreshTableHeaderView>(
                platform::Rect(0, std::max(contentHeight, tableHeight), scrollView.bounds().width(), kRefreshFooterHeight));
            footer->setBackgroundColor(platform::Color::clear());
            workItemsTableview_->setRefreshFooterView(footer);
            workItemsTableview_->addSubview(footer);
            std::weak_ptr<QZContactDetails1ViewController> weak
                = std::static_pointer_cast<QZContactDetails1ViewController>(sharedFromThis());
            platform::DispatchQueue::main().asyncAfter(0.3, [weak] {
                if (auto strong = weak.lock())
                    strong->pullUpToRefresh();
            });
        }
        return;
    }
    if (&scrollView != scrollView_.get())
        return;
    const double width = scrollView.bounds().width();
    // The tab changes halfway across: at a width of 320, an offset of 160 or more means recent
    // work. A width of 0 counts as the personal page.
    setIsWorkContentTabEnabled(width > 0 && scrollView.contentOffset().x >= width / 2);
}

void QZContactDetails1ViewController::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool)
{
    if (!workItemsTableview_ || &scrollView != workItemsTableview_.get())
        return;
    // Offsets are negative when pulled down, so -64 does nothing and -65 or lower reloads.
    if (scrollView.contentOffset().y > kPullToRefreshOffset)
        return;
    pullDownToRefresh();
    auto table = workItemsTableview_;
    platform::View::animate(0.2, [table] {
        // Holds the table open at the refresh header while the request runs;
        // doneLoadingTableViewData closes it when the reply comes.
        table->setContentInset(platform::EdgeInsets { kRefreshHeaderInset, 0, kRefreshFooterInset, 0 });
    });
}

// --- Collapsing header ---

double QZContactDetails1ViewController::minimumPanOffset() const
{
    // How far up the header may go: the tab bar sits 120 down in the header, so the limit is -120
    // and the tab bar stays at the top of the page. It is 0 before the views exist.
    return switchContainerView_ ? -switchContainerView_->frame().y() : 0;
}

// Moves the header to the given y and stretches the pages into the room left below it. The caller
// keeps the position within the limits; this method does not clamp.
void QZContactDetails1ViewController::scrollHeaderViewToPosition(double position)
{
    headerViewVerticalConstraint_ = position;
    if (!headerView_ || !scrollView_)
        return;
    auto header = headerView_;
    auto pages = scrollView_;
    auto root = view();
    auto personal = personalInfoTableView_;
    auto work = workItemsTableContainerView_;
    auto workTable = workItemsTableview_;
    // The block copies the view pointers and the position and does not touch the page object, so
    // it may run on after the page is gone.
    platform::View::animate(0.1, [=] {
        auto frame = header->frame();
        frame.origin.y = position;
        header->setFrame(frame);
        // The paged area hangs below the header and takes the room it leaves.
        const double top = frame.y() + frame.height();
        // With a root 568 high and the position at -120, the 164-point header ends at 44 and the
        // pages get 524. The work table, starting 36 down, gets 488. Heights stop at 0 on a very
        // small view.
        const double height = std::max(0.0, root->bounds().height() - top);
        pages->setFrame(platform::Rect(0, top, pages->frame().width(), height));
        pages->setContentSize(platform::Size { pages->contentSize().width, height });
        personal->setFrame(platform::Rect(personal->frame().x(), 0, personal->frame().width(), height));
        work->setFrame(platform::Rect(work->frame().x(), 0, work->frame().width(), height));
        workTable->setFrame(platform::Rect(0, workTable->frame().y(), workTable->frame().width(), std::max(0.0, height - workTable->frame().y())));
    });
}

// Whether a downward drag belongs to the visible table: it does when the header is fully open, or
// when the table still has rows scrolled off its top.
bool QZContactDetails1ViewController::canScrollTableViewDown() const
{
    // The small margin keeps rounding in the added-up pan distances from making a header at its
    // limit look as if it were short of it.
    if (headerViewVerticalConstraint_ >= maximumPanOffset() - 0.0001)
        return true;
    const auto& table = isWorkContentTabEnabled_ ? std::static_pointer_cast<platform::TableView>(workItemsTableview_) : personalInfoTableView_;
    return table && table->contentOffset().y > 0;
}

// Whether an upward drag belongs to the table, which is so once the header is fully collapsed.
bool QZContactDetails1ViewController::canScrollTableViewUp() const
{
    return headerViewVerticalConstraint_ <= minimumPanOffset() + 0.0001;
}

// Sends three pans to recognizerDidPan: the page's own, which moves the header, and those of the
// two tables, which may be refused there.
void QZContactDetails1ViewController::addPanTargets()
{
    std::weak_ptr<QZContactDetails1ViewController> weak = std::static_pointer_cast<QZContactDetails1ViewController>(sharedFromThis());
    auto handler = [weak](platform::GestureRecognizer& recognizer) {
        auto strong = weak.lock();
        if (auto* pan = dynamic_cast<platform::PanGestureRecognizer*>(&recognizer); strong && pan)
            strong->recognizerDidPan(*pan);
    };
    panGesture_ = std::make_shared<platform::PanGestureRecognizer>(handler);
    panGesture_->setDelegate(weak);
    // Leaves touches to the rows and buttons under the finger although the pan covers the whole
    // page.
    panGesture_->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(panGesture_);
    for (const auto& table : { std::static_pointer_cast<platform::TableView>(workItemsTableview_), personalInfoTableView_ })
        table->panGestureRecognizer()->addTarget(handler);
    // Swiping back waits for the pages' own swipe to fail.
    if (auto navigation = navigationController())
        if (auto back = navigation->interactivePopGestureRecognizer())
            back->requireGestureRecognizerToFail(scrollView_->panGestureRecognizer());
}

void QZContactDetails1ViewController::recognizerDidPan(platform::PanGestureRecognizer& pan)
{
    const double translation = pan.translationInView(view().get()).y;
    if (&pan == panGesture_.get()) {
        // Adds the finger's movement to the current position within the limits: from -50, a move
        // of -30 gives -80, and a further -90 stops at -120.
        const double position = std::clamp(headerViewVerticalConstraint_ + translation, minimumPanOffset(), maximumPanOffset());
        scrollHeaderViewToPosition(position);
        // The translation counts from the start of the gesture, so it is set back to zero after
        // use; otherwise the next call would add the same distance again.
        pan.setTranslation(platform::Point { 0, 0 }, view().get());
        return;
    }
    // A table moves only where the header has gone as far as it goes; until
    // then the page's own pan takes the gesture and moves the header.
    const bool allowed = translation > 0 ? canScrollTableViewDown() : translation < 0 ? canScrollTableViewUp() : true;
    if (!allowed) {
        // Switching the recognizer off ends the table's current drag, and switching it on again
        // makes it ready for the next one.
        pan.setEnabled(false);
        pan.setEnabled(true);
    }
}

// Lets gestures run side by side, except the page's own pan together with the paging swipe. The
// page's pan and a table's pan must both run, since recognizerDidPan decides between them; a
// sideways swipe should not move the header too.
bool QZContactDetails1ViewController::gestureRecognizerShouldRecognizeSimultaneously(platform::GestureRecognizer& a,
                                                                                      platform::GestureRecognizer& b)
{
    auto pages = scrollView_ ? scrollView_->panGestureRecognizer() : nullptr;
    const bool mine = &a == panGesture_.get() || &b == panGesture_.get();
    const bool paging = pages && (&a == pages.get() || &b == pages.get());
    return !(mine && paging);
}

// --- Recent work ---

QZContactWorkItem::List QZContactDetails1ViewController::workItemDataForType(std::int64_t type) const
{
    // Returns a copy, empty for a kind not yet asked for, and makes no record by looking.
    auto it = workItemsData_.find(type);
    return it == workItemsData_.end() ? QZContactWorkItem::List {} : it->second.data;
}

// Replaces the list of one kind. Null items are dropped, and insert reports whether an id is new,
// so a repeat is skipped.
void QZContactDetails1ViewController::setWorkItemData(const QZContactWorkItem::List& items, std::int64_t type)
{
    // The same object on two pages shows once, as first received; the
    // list reads newest first whatever order the server sends.
    QZContactWorkItem::List unique;
    std::unordered_set<std::string> seen;
    for (const auto& item : items)
        if (item && seen.insert(item->objectID).second)
            unique.push_back(item);
    // Being stable, the sort keeps items of equal time in the order received: A at 5, B at 9, C at
    // 9 become B, C, A.
    std::stable_sort(unique.begin(), unique.end(), [](const auto& a, const auto& b) { return a->createdTime > b->createdTime; });
    kind(type).data = std::move(unique);
}

std::int64_t QZContactDetails1ViewController::nextOffsetForType(std::int64_t type) const
{
    auto it = workItemsData_.find(type);
    return it == workItemsData_.end() ? 0 : it->second.offset;
}

// A kind without a record counts as having more, because nothing has said otherwise yet.
bool QZContactDetails1ViewController::hasMoreDataForType(std::int64_t type) const
{
    auto it = workItemsData_.find(type);
    return it == workItemsData_.end() || it->second.hasMore;
}

// True until a reply has arrived or a cached page was found. numberOfRows uses it to tell "not
// known yet" from "known to be empty".
bool QZContactDetails1ViewController::isFirstTimeRunningForType(std::int64_t type) const
{
    auto it = workItemsData_.find(type);
    return it == workItemsData_.end() || !it->second.loaded;
}

// A total of "37" is shown as "(37)"; an empty total clears the label instead of showing empty
// brackets.
void QZContactDetails1ViewController::setWorkItemCount(const std::string& total)
{
    if (workItemsCountLabel_)
        workItemsCountLabel_->setText(total.empty() ? std::string() : "(" + total + ")");
}

// Asks for one page of the current kind and passes the result on. A failure reaches the completion
// as a set second argument with empty data. The completion is not called if there is no member id,
// the page is gone, or a newer request of the same kind has been made.
void QZContactDetails1ViewController::requestDataFromServer(std::int64_t offset,
    std::function<void(const Json&, const std::optional<std::string>&)> completion)
{
    if (!user_ || user_->userID().empty())
        return;
    // Fixed now, because the filter may have changed by the time the reply comes.
    const auto type = workType_;
    const auto path = "activities/" + platform::percentEncode(user_->userID()) + "?type=" + std::to_string(type)
        + "&offset=" + std::to_string(offset) + "&limit=" + std::to_string(kPageSize);
    std::weak_ptr<QZContactDetails1ViewController> weak = std::static_pointer_cast<QZContactDetails1ViewController>(sharedFromThis());
    // Numbered per kind, so a newer request makes an older one of the same kind stale while
    // replies for other kinds are still accepted.
    const auto serial = ++kind(type).latestRequest;
    apiRequest(path, ApiRequestMethod::GET, nullptr,
        [weak, type, offset, serial, completion](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            const bool ok = status == "0";
            std::optional<std::string> failure;
            // A failure is always set here, falling back to the general message, and completions
            // test whether it is set rather than its text.
            if (!ok)
                failure = message.value_or(kUnknownErrorMessage);
            if (failure && !failure->empty())
                AlertBox::showMessage(*failure, 2);
            auto strong = weak.lock();
            if (!strong || strong->kind(type).latestRequest != serial)
                return;
            const auto items = ok ? jsonArrayAtPath(data, "items") : Json::array();
            // Counts the items as sent, before duplicates are dropped: asked at 20 and given 7,
            // the next offset is 27. A failed request adds nothing and leaves the offset it asked
            // for.
            strong->kind(type).offset = offset + static_cast<std::int64_t>(items.size());
            completion(ok ? data : Json(), failure);
        });
}

// Loads the first page of the current kind and replaces that kind's list with it. On failure the
// old list stays in place.
void QZContactDetails1ViewController::pullDownToRefresh()
{
    const auto type = workType_;
    // A next page still under way is superseded by the first page.
    loadingNextPage_ = false;
    std::weak_ptr<QZContactDetails1ViewController> weak = std::static_pointer_cast<QZContactDetails1ViewController>(sharedFromThis());
    requestDataFromServer(0, [weak, type](const Json& data, const std::optional<std::string>& failure) {
        auto strong = weak.lock();
        if (!strong)
            return;
        hideHudInView(strong->workItemsTableContainerView_);
        auto& record = strong->kind(type);
        if (!failure) {
            const auto items = jsonArrayAtPath(data, "items");
            // A full first page always offers the next one again, whatever
            // an earlier short page said.
            record.hasMore = items.size() == static_cast<std::size_t>(kPageSize);
            // Stores the reply as it came, by kind and member; preloadCacheFromDB reads "items"
            // and "total" back from the same places. Later pages are not stored, so the cache
            // holds the newest first page.
            if (strong->user_)
                LocalCache::instance().insertWorkItems(data.dump(), static_cast<int>(type), strong->user_->userID());
            strong->setWorkItemData(QZContactWorkItem::instancesFromArray(items), type);
            // The count label belongs to the kind on display, so a late reply for another kind
            // updates its list but not the label.
            if (type == strong->workType_)
                strong->setWorkItemCount(jsonStringAtPath(data, "total"));
        }
        // Set after a failure too, so the table then shows the "暂无最近工作" row instead of staying
        // blank.
        record.loaded = true;
        strong->workItemsTableview_->reloadData();
        strong->doneLoadingTableViewData();
    });
}

// Loads the next page and merges it into the list. It is reached both from the load-more row and
// from a pull past the end, so a second call during a load is expected.
void QZContactDetails1ViewController::pullUpToRefresh()
{
    const auto type = workType_;
    if (workItemDataForType(type).empty() || loadingNextPage_) {
        // Nothing is requested, but the footer a pull may have added still has to be removed.
        doneLoadingTableViewData();
        return;
    }
    loadingNextPage_ = true;
    std::weak_ptr<QZContactDetails1ViewController> weak = std::static_pointer_cast<QZContactDetails1ViewController>(sharedFromThis());
    requestDataFromServer(nextOffsetForType(type), [weak, type](const Json& data, const std::optional<std::string>& failure) {
        auto strong = weak.lock();
        if (!strong)
            return;
        strong->loadingNextPage_ = false;
        const auto items = failure ? Json::array() : jsonArrayAtPath(data, "items");
        auto& record = strong->kind(type);
        // Anything but a full page ends the paging, including a failure, whose items are empty;
        // the load-more row then disappears. A full first page from pullDownToRefresh turns it on
        // again.
        if (items.size() != static_cast<std::size_t>(kPageSize))
            record.hasMore = false;
        if (!items.empty()) {
            // New items go behind the old ones, so that setWorkItemData keeps the copy already
            // shown when an item comes twice.
            auto list = record.data;
            for (auto& item : QZContactWorkItem::instancesFromArray(items))
                list.push_back(item);
            strong->setWorkItemData(list, type);
            if (type == strong->workType_)
                strong->setWorkItemCount(jsonStringAtPath(data, "total"));
        }
        strong->workItemsTableview_->reloadData();
        strong->doneLoadingTableViewData();
    });
}

// Returns the work table to rest after a load of either sort, successful or not: the refresh area
// closes, its time is updated and the footer goes. Without that last step the pull past the end
// would stay blocked.
void QZContactDetails1ViewController::doneLoadingTableViewData()
{
    if (!workItemsTableview_)
        return;
    auto table = workItemsTableview_;
    platform::View::animate(0.3, [table] { table->setContentInset(platform::EdgeInsets { 0, 0, kRefreshFooterInset, 0 }); });
    if (auto header = table->refreshHeaderView())
        header->setCurrentDate();
    if (auto footer = table->refreshFooterView()) {
        footer->removeFromSuperview();
        table->setRefreshFooterView(nullptr);
    }
}

// Fills an empty kind from the stored first page, or puts up the waiting indicator if nothing
// usable is stored. A kind that already has items in memory is left alone, since they are at least
// as recent.
void QZContactDetails1ViewController::preloadCacheFromDB()
{
    if (!user_ || !workItemDataForType(workType_).empty())
        return;
    const auto stored = LocalCache::instance().queryWorkItemsWithType(static_cast<int>(workType_), user_->userID());
    // Missing, empty or unreadable text, and anything that is not an object, is treated as no
    // cache at all.
    const Json cached = stored && !stored->empty() ? platform::parseJson(*stored) : Json();
    const auto items = cached.is_discarded() || !cached.is_object() ? QZContactWorkItem::List {}
                                                                     : QZContactWorkItem::instancesFromArray(jsonArrayAtPath(cached, "items"));
    hideHudInView(workItemsTableContainerView_);
    if (!items.empty()) {
        setWorkItemCount(jsonStringAtPath(cached, "total"));
        // Marked only when items were found. An empty cache says nothing about the server, so a
        // kind asked for the first time stays blank under the indicator until the reply.
        kind(workType_).loaded = true;
        setWorkItemData(items, workType_);
    } else {
        setWorkItemCount("");
        showHudInView(workItemsTableContainerView_);
    }
}

// Opens the list of work kinds at the touch, replacing a sheet that is still open.
void QZContactDetails1ViewController::didTouchFilterBtn(platform::Point touch)
{
    std::weak_ptr<QZContactDetails1ViewController> weak = std::static_pointer_cast<QZContactDetails1ViewController>(sharedFromThis());
    if (workTypeFilterActionSheet_)
        workTypeFilterActionSheet_->dismiss();
    workTypeFilterActionSheet_ = platform::PopoverActionSheet::create("");
    for (const auto& choice : kWorkKindChoices) {
        const auto type = choice.type;
        const std::string title = choice.title;
        // Type and title are captured by value, since the loop's variables are gone when an entry
        // is tapped.
        workTypeFilterActionSheet_->addEntry(title, [weak, type, title](platform::PopoverActionSheet& sheet) {
            sheet.dismiss();
            if (auto strong = weak.lock())
                strong->chooseWorkType(type, title);
        });
        workTypeFilterActionSheet_->setLastEntryColors(platform::Color::whiteColor(), platform::Color::white(0.2, 1));
    }
    workTypeFilterActionSheet_->setBaseColor(platform::Color::rgb(12, 30, 47, 229.0 / 255));
    workTypeFilterActionSheet_->setCornerRadius(1);
    workTypeFilterActionSheet_->setSize(platform::Size { 80, 150 });
    workTypeFilterActionSheet_->showAtPoint(touch, view());
}

void QZContactDetails1ViewController::chooseWorkType(std::int64_t type, const std::string& title)
{
    // Choosing the current kind again does not reload it; pulling down does that.
    if (type == workType_)
        return;
    workItemsTypeLabel_->setText(title);
    // Has to be set before the calls below, which read it to pick the list, the cache and the
    // request.
    workType_ = type;
    preloadCacheFromDB();
    workItemsTableview_->reloadData();
    pullDownToRefresh();
}

// Opens the detail screen for the five kinds the filter names and ignores items of other types.
void QZContactDetails1ViewController::openWorkItem(const QZContactWorkItem& item)
{
    switch (item.objectType) {
    case 101: case 103: case 104: case 105: case 106:
        break;
    default:
        return;
    }
    if (auto screen = detailControllerForObjectType(std::to_string(item.objectType), item.objectID))
        openViewController(screen);
}

// --- Tables ---

int QZContactDetails1ViewController::numberOfSections(platform::TableView& table)
{
    return isWork(table) ? 1 : static_cast<int>(personalInfoData_.size());
}

int QZContactDetails1ViewController::numberOfRows(platform::TableView& table, int section)
{
    if (!isWork(table))
        return section < int(personalInfoData_.size()) ? int(personalInfoData_[section].size()) : 0;
    const auto list = workItemDataForType(workType_);
    // One row more than the items while there may be another page; that row is the load-more row.
    if (!list.empty())
        return int(list.size()) + (hasMoreDataForType(workType_) ? 1 : 0);
    // No row while the kind has not been loaded, so the waiting indicator stands alone; after
    // that, one row that says there is no recent work.
    return isFirstTimeRunningForType(workType_) ? 0 : 1;
}

std::shared_ptr<platform::TableViewCell> QZContactDetails1ViewController::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    if (!isWork(table))
        return personalInfoData_[indexPath.section][indexPath.row]->prepareCell(table.bounds().width());
    const auto list = workItemDataForType(workType_);
    if (list.empty())
        return emptyCell_;
    // Past the items comes the load-more row. If there is nothing more after all, a blank cell is
    // returned, because the table must be given one.
    if (indexPath.row >= int(list.size())) {
        if (!hasMoreDataForType(workType_))
            return std::make_shared<platform::TableViewCell>();
        // One cell is kept for all kinds, and its spinner is started each time because the row may
        // have been off screen.
        if (!loadMoreCell_) {
            loadMoreCell_ = std::make_shared<LoadMoreCell>(platform::TableViewCellStyle::Default, "LoadMoreCell");
            loadMoreCell_->setBackgroundColor(platform::Color::clear());
        }
        loadMoreCell_->spinner()->startAnimating();
        // Showing the row asks for the next page, once the table is done
        // laying out.
        std::weak_ptr<QZContactDetails1ViewController> weak = std::static_pointer_cast<QZContactDetails1ViewController>(sharedFromThis());
        performBlockOnMainThreadAfterDelay([weak] {
            if (auto strong = weak.lock())
                strong->pullUpToRefresh();
        }, 0);
        return loadMoreCell_;
    }
    auto cell = std::dynamic_pointer_cast<QZContactTableViewCell1>(table.dequeueReusableCell(QZContactTableViewCell1::kInterfaceName));
    if (!cell)
        cell = std::make_shared<QZContactTableViewCell1>();
    cell->setRowWidth(table.bounds().width());
    cell->setItem(list[indexPath.row]);
    cell->setIsFirstCell(indexPath.row == 0);
    // Compared with the items and not the rows, so the last item is marked as last even with the
    // load-more row below it.
    cell->setIsLastCell(indexPath.row + 1 == int(list.size()));
    return cell;
}

// Heights must agree with what cellForRow returns for the same row.
std::optional<double> QZContactDetails1ViewController::heightForRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    // Prepares the real cell at the table's width and measures it, so long texts get the height
    // they will need when shown.
    if (!isWork(table))
        return personalInfoData_[indexPath.section][indexPath.row]->prepareCell(table.bounds().width())->frame().height();
    const auto list = workItemDataForType(workType_);
    if (list.empty())
        return 290;
    if (indexPath.row >= int(list.size()))
        return 44;
    return QZContactTableViewCell1::cellContentHeightWithItem(list[indexPath.row], table.bounds().width());
}

std::optional<double> QZContactDetails1ViewController::heightForHeader(platform::TableView& table, int section)
{
    if (isWork(table))
        return 0;
    // The first group starts right under the tab bar, and the following ones are set off by 10
    // points.
    return section == 0 ? 0.01 : 10;
}

std::shared_ptr<platform::View> QZContactDetails1ViewController::viewForHeader(platform::TableView&, int)
{
    return std::make_shared<platform::View>();
}

// Only real work items react to a touch: not the personal rows, the empty row or the load-more
// row.
bool QZContactDetails1ViewController::shouldHighlightRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    return isWork(table) && indexPath.row < int(workItemDataForType(workType_).size());
}

// Refuses selection by the same test, so didSelectRow is not reached through the rows that do not
// highlight.
std::optional<platform::IndexPath> QZContactDetails1ViewController::willSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    if (shouldHighlightRow(table, indexPath))
        return indexPath;
    return std::nullopt;
}

void QZContactDetails1ViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    if (!isWork(table))
        return;
    const double now = currentTimeSeconds();
    // The time is shared by all member pages, so a quick double tap cannot open the same item
    // twice. A dropped tap leaves the stored time as it was.
    if (now - gLastWorkItemTap < kWorkItemTapGap)
        return;
    gLastWorkItemTap = now;
    table.deselectRow(indexPath, false);
    const auto list = workItemDataForType(workType_);
    // Checked once more against the current list, which a reply may have shortened since the row
    // was drawn.
    if (indexPath.row < int(list.size()))
        openWorkItem(*list[indexPath.row]);
}
