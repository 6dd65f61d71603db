/*
 * Shows a project's details beside its board: an activity feed whose table header holds the member
 * row, the member icons and the files row, with star, privacy and settings in the navigation bar.
 * The screen works on its own project_, first a copy of what the caller passed and later whatever
 * a load brings, so a callback that arrives late has to write to the current object and not just
 * to the one it was sent with. Loads are scheduled on the main run loop, end in takeLoad and
 * redraw through updateUI. Rights such as adding members, changing privacy or seeing files are
 * asked of the project for the current user at the time of drawing or tapping.
 */
#include "projects/KVDProjectInfoViewController.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/views/ProgressHUDOkHud.h"
#include "SDK/categories/views/QRBActivateConstraint.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/QRBActionSheetController.h"
#include "SDK/customViews/QRBProfileIconCollectionView.h"
#include "SDK/customViews/QRBUserIconCollectionViewDelegator.h"
#include "baseViewController/NetDiskFolderRequest.h"
#include "contacts/Contact.h"
#include "contacts/ContactContactBook.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "projects/KVDActivityTableViewDelegator.h"
#include "projects/KVDGroupMemberViewController.h"
#include "projects/KVDKanbanViewController.h"
#include "projects/KVDProjectEditViewController.h"
#include "projects/KVDProjectMemberDetailViewController.h"
#include "projects/KVDProjectPrivacyOptionView.h"
#include "projects/KVDSimpleDrawerController.h"
#include "shell/QZPlaceholderViewController.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/KVDSelectMemberManager.h"

namespace {

constexpr double kInfoRowHeight = 44;
constexpr double kInfoSpace = 10;
// Applied on the left only; the line runs on to the right edge.
constexpr double kInfoSeparatorInset = 7;
const platform::Color kInfoSeparatorColor = platform::Color::rgb(0xDB, 0xDB, 0xDB);
const platform::Color kInfoBarColor = platform::Color::rgb(0xF2, 0xF4, 0xF7);

// A white row that takes the tap, its text at the leading edge.
std::shared_ptr<platform::Button> makeInfoRow(const std::string& title, std::shared_ptr<platform::Label>* labelOut = nullptr)
{
    // The width of 320 is provisional: layoutHeader gives the row the table's width, and the
    // label's flexible width lets it follow.
    auto row = std::make_shared<platform::Button>(platform::Rect(0, 0, 320, kInfoRowHeight));
    row->setBackgroundColor(platform::Color::whiteColor());
    auto label = std::make_shared<platform::Label>(platform::Rect(14, 0, 290, kInfoRowHeight));
    label->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    label->setFont(platform::Font::systemFont(15));
    label->setTextColor(platform::Color::rgb(51, 51, 51));
    label->setText(title);
    // Leaves the touch to the button underneath; otherwise the label could take it and the row
    // would not react.
    label->setUserInteractionEnabled(false);
    row->addSubview(label);
    if (labelOut)
        *labelOut = label;
    return row;
}

} // namespace

// The object's address goes into the key, so two info screens open together do not share or cancel
// one another's scheduled reload.
KVDProjectInfoViewController::KVDProjectInfoViewController() : QZViewController(kClassName)
{
    char key[64];
    std::snprintf(key, sizeof key, "KVDProjectInfoReload%p", static_cast<const void*>(this));
    reloadKey_ = key;
}

KVDProjectInfoViewController::~KVDProjectInfoViewController()
{
    // A later screen may be created at the same address and so have the same key, which is why
    // nothing may stay scheduled under it.
    platform::RunLoop::main().cancel(reloadKey_);
    // The table exists only if the view was loaded. Its links are cleared because something else
    // may still hold the table after this screen and its delegator are gone.
    if (activityTableView_) {
        activityTableView_->setDataSource({});
        activityTableView_->setDelegate({});
    }
}

std::shared_ptr<KVDProjectInfoViewController> KVDProjectInfoViewController::self()
{
    return std::static_pointer_cast<KVDProjectInfoViewController>(sharedFromThis());
}

std::string KVDProjectInfoViewController::currentUserId() const
{
    return QZUser::currentUser().userId();
}

// Keeps a copy, so later changes to this screen's project_ are not made on the caller's object.
void KVDProjectInfoViewController::setProject(const std::shared_ptr<KVDProject>& project)
{
    project_ = project ? project->copy() : nullptr;
    updateUI();
}

// Creates the items and rows that updateUI fills, but must not call updateUI: that method begins
// with view(), which is what brings control here.
void KVDProjectInfoViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    auto weakSelf = [weak] { return std::static_pointer_cast<KVDProjectInfoViewController>(weak.lock()); };

    // The activity feed fills the screen; members and files are its header.
    const platform::Rect bounds = view()->bounds();
    activityTableView_ = std::make_shared<platform::TableView>(bounds);
    activityTableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    activityTableView_->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    view()->addSubview(activityTableView_);
    activityTableViewDelegator_ = std::make_shared<KVDActivityTableViewDelegator>();
    activityTableViewDelegator_->setTableView(activityTableView_);
    const std::string me = currentUserId();
    // Looks up project_ at the time of the question, so the answer follows a reload. A vanished
    // screen or a missing project counts as not being a member.
    auto member = [weakSelf, me] {
        auto screen = weakSelf();
        return screen && screen->project_ && screen->project_->isMyMember(me);
    };
    activityTableViewDelegator_->canPostNewActivity = member;
    // Commenting and praising depend on membership alone, whatever the activity is; opening an
    // activity's detail is allowed to everyone.
    activityTableViewDelegator_->canCommentToActivity = [member](const auto&) { return member(); };
    activityTableViewDelegator_->canPraiseToActivity = [member](const auto&) { return member(); };
    activityTableViewDelegator_->canPresentDetailPageForActivity = [](const auto&) { return true; };

    // The height starts at 0 and is worked out in layoutHeader, once the width is known.
    header_ = std::make_shared<platform::View>(platform::Rect(0, 0, bounds.width(), 0));
    membersButton_ = makeInfoRow("", &memberListDescriptionLabel_);
    membersButton_->addTarget(platform::ControlEvent::TouchUpInside, [weakSelf](platform::Control&) {
        if (auto screen = weakSelf())
            screen->membersRowClicked();
    });
    separator_ = std::make_shared<platform::View>();
    separator_->setBackgroundColor(kInfoSeparatorColor);
    auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
    auto icons = std::make_shared<QRBProfileIconCollectionView>(platform::Rect(0, 0, bounds.width(), kIconHeight), layout);
    userIconsCollectionView_ = icons;
    userIcons_ = icons->delegator();
    userIcons_->setStyle(QRBUserIconCollectionViewDelegator::kStyleHeadAndName);
    userIcons_->setItemSize({ kIconWidth, kIconHeight });
    // The weak pointer is locked twice: for the tap, and again for the answer, which may come
    // after the screen has closed.
    userIcons_->setAddMemberAction([weakSelf] {
        auto screen = weakSelf();
        if (!screen || !screen->project_)
            return;
        KVDSelectMemberManager::selectMemberForMemberContainerStuffAndSendToServer(screen->project_,
            [weakSelf](const std::optional<Contact::List>&, const std::optional<std::string>& message, std::uint64_t) {
                auto screen = weakSelf();
                if (!screen)
                    return;
                // A message means failure and is shown as it is; its absence means success.
                if (message)
                    AlertBox::showMessage(*message, kMessageSeconds);
                else
                    showOkHud(kChanged);
                // Runs after failure as well, so the icons go back to what the project really
                // holds.
                screen->updateUI();
            });
    });
    userIcons_->setUserTapAction([weakSelf](const std::string& userId) {
        if (auto screen = weakSelf())
            screen->memberIconTapped(userId);
    });
    filesButton_ = makeInfoRow(kFilesTitle);
    filesButton_->addTarget(platform::ControlEvent::TouchUpInside, [weakSelf](platform::Control&) {
        if (auto screen = weakSelf())
            screen->filesRowClicked();
    });
    // The casts give the braced list a single element type, which the loop needs since the parts
    // are of different classes.
    for (const auto& part : { std::static_pointer_cast<platform::View>(membersButton_), separator_,
                              std::static_pointer_cast<platform::View>(userIconsCollectionView_),
                              std::static_pointer_cast<platform::View>(filesButton_) })
        header_->addSubview(part);

    auto close = std::make_shared<platform::Button>(platform::Rect(0, 0, 20, 20));
    close->setImage(bundleImage("projectInfo_close"));
    close->setAccessibilityIdentifier("KVDProjectInfoViewController.close");
    close->addTarget(platform::ControlEvent::TouchUpInside, [weakSelf](platform::Control&) {
        if (auto screen = weakSelf())
            screen->closeButtonClicked();
    });
    closeItem_ = std::make_shared<platform::BarButtonItem>(close);
    starItem_ = barButtonWithImage(bundleImage("projectInfo_treasure_normal"), [weakSelf](platform::BarButtonItem&) {
        if (auto screen = weakSelf())
            screen->starButtonClicked();
    });
    privacyItem_ = barButtonWithImage(bundleImage("projectInfo_privacyButton_personal_normal"), [weakSelf](platform::BarButtonItem& item) {
        // The item's view is passed as the anchor for the option sheet; privacyButtonClicked falls
        // back to the whole screen if there is none.
        if (auto screen = weakSelf())
            screen->privacyButtonClicked(item.view());
    });
    settingsItem_ = barButtonWithImage(bundleImage("project_edit_icon"), [weakSelf](platform::BarButtonItem&) {
        if (auto screen = weakSelf())
            screen->settingsButtonClicked();
    });
    settingsItem_->setAccessibilityLabel("编辑项目");
    navigationItem().setLeftBarButtonItems({ closeItem_, starItem_, privacyItem_ });
    navigationItem().setRightBarButtonItem(settingsItem_);

    // Stays up until takeLoad removes it. Both branches of reload end there, the one without a
    // project id included.
    showHudInView(view());
    scheduleReload();
}

void KVDProjectInfoViewController::didMoveToParentViewController(platform::ViewController* parent)
{
    QZViewController::didMoveToParentViewController(parent);
    // The cast yields null when the screen is being removed or its parent is another kind of
    // container, and then no bar is touched.
    if (auto navigation = dynamic_cast<platform::NavigationController*>(parent))
        navigation->navigationBar()->setBarTintColor(kInfoBarColor);
}

void KVDProjectInfoViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // Set again at each appearance because a screen shown on the same bar in between may have
    // changed its colour.
    if (auto navigation = navigationController())
        navigation->navigationBar()->setBarTintColor(kInfoBarColor);
    // Back from the edit, member or file screens: what they changed shows.
    if (appearedOnce_ && !isMovingToParentViewController() && !isBeingPresented())
        scheduleReload();
}

void KVDProjectInfoViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    // Set after the first appearance, so the first viewWillAppear does not schedule a load on top
    // of the one from viewDidLoad.
    appearedOnce_ = true;
}

void KVDProjectInfoViewController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    // The table's width is settled by now, and the icon grid's height depends on it.
    layoutHeader();
}

// Stacks the parts from the top and takes the final y as the header's height. If the icons need
// 80, a member gets 44 + 0.5 + 80 + 10 + 44 + 10 = 188.5, and anyone else, without the files row,
// 134.5.
void KVDProjectInfoViewController::layoutHeader()
{
    if (!header_ || !activityTableView_)
        return;
    const double width = activityTableView_->bounds().width();
    double y = 0;
    membersButton_->setFrame(platform::Rect(0, y, width, kInfoRowHeight));
    y += kInfoRowHeight;
    separator_->setFrame(platform::Rect(kInfoSeparatorInset, y, width - kInfoSeparatorInset, 0.5));
    y += 0.5;
    // The grid grows with its content but keeps at least one icon's height, so the header does not
    // collapse before users are set.
    userIconsCollectionView_->setFrame(platform::Rect(0, y, width, std::max(kIconHeight, userIcons_->contentHeight(width))));
    y += userIconsCollectionView_->frame().height();
    const bool member = project_ && project_->isMyMember(currentUserId());
    // A hidden row must not take up room either, hence the matching condition around its frame
    // below.
    filesButton_->setHidden(!member);
    if (member) {
        y += kInfoSpace;
        filesButton_->setFrame(platform::Rect(0, y, width, kInfoRowHeight));
        y += kInfoRowHeight;
    }
    y += kInfoSpace;
    // Assigning a table header can cause another layout pass, which would lead back here. Acting
    // only on a real difference ends that cycle; the same inputs give the same sums, so the exact
    // comparison holds.
    if (header_->frame().width() != width || header_->frame().height() != y || activityTableView_->tableHeaderView() != header_) {
        header_->setFrame(platform::Rect(0, 0, width, y));
        activityTableView_->setTableHeaderView(header_);
    }
}

void KVDProjectInfoViewController::updateUI()
{
    view();  // a new screen given its project builds its view at once
    if (!project_)
        return;
    // The bar items and rows used from here on are created in viewDidLoad, so the view() call
    // above must stay ahead of them.
    starItem_->setImage(bundleImage(starImageName()));
    privacyItem_->setImage(bundleImage(privacyImageName()));
    const auto members = project_->allMembersInfo();
    // Decided anew at each redraw, since a load may have changed what the user is allowed to do.
    userIcons_->setShowsAddIcon(project_->canChangeMembers(currentUserId()));
    userIcons_->setUsers(members);
    activityTableViewDelegator_->setProjectId(project_->objectId());
    char line[64];
    // Bounded by the buffer: a longer text would be cut, not written past its end.
    std::snprintf(line, sizeof line, kMembersFormat, members.size());
    memberListDescriptionLabel_->setText(line);
    // The number of icons and the user's membership may both have changed, and either alters the
    // header's height.
    layoutHeader();
}

std::string KVDProjectInfoViewController::starImageName() const
{
    return project_ && project_->starred() ? "project_treasure" : "projectInfo_treasure_normal";
}

std::string KVDProjectInfoViewController::privacyImageName() const
{
    // A code other than public or team takes the personal icon, the same one the button is created
    // with.
    switch (project_ ? project_->privacy() : -1) {
    case KVDProject::kPrivacyPublic: return "projectInfo_privacyButton_public_normal";
    case KVDProject::kPrivacyTeam: return "projectInfo_privacyButton_team_normal";
    default: return "projectInfo_privacyButton_personal_normal";
    }
}

// Delays the load by kReloadDelay under this screen's key, which lets the destructor cancel it.
// The weak pointer covers a screen that is already gone when the time comes.
void KVDProjectInfoViewController::scheduleReload()
{
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    platform::RunLoop::main().schedule(reloadKey_, kReloadDelay, [weak] {
        if (auto screen = std::static_pointer_cast<KVDProjectInfoViewController>(weak.lock()))
            screen->reload();
    });
}

// Goes by the id of the current project_, so a load always concerns the project on screen at that
// moment.
void KVDProjectInfoViewController::reload()
{
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    const std::string projectId = project_ ? project_->objectId() : std::string();
    if (projectId.empty()) {
        // Nothing to ask for: the same answer the client gives.
        KVDProjectManager::sharedManager().queryProjectInfoForProjectWithId(projectId,
            [weak](const std::shared_ptr<KVDProject>&, const std::optional<std::string>& message, StatusKind kind) {
                if (auto screen = std::static_pointer_cast<KVDProjectInfoViewController>(weak.lock()))
                    screen->takeLoad(Json(), message, kind);
            });
        return;
    }
    // The same two-step load as the client's, keeping the reply itself:
    // the notice carries the project as the server sent it.
    KVDProjectManager::twoStepLoadingForApi(KVDProjectManager::projectPath({ projectId }), Json(),
        [weak](const Json& data, const std::optional<std::string>& message, StatusKind kind) {
            if (auto screen = std::static_pointer_cast<KVDProjectInfoViewController>(weak.lock()))
                screen->takeLoad(data, message, kind);
        });
}

// May run twice for one load, first with cached data and then with the server's, so its steps have
// to bear repeating. The kind tells the two apart.
void KVDProjectInfoViewController::takeLoad(const Json& data, const std::optional<std::string>& message, std::uint64_t kind)
{
    hideHudInView(view());
    // On failure the project already on screen stays, and no notice is posted.
    if (message) {
        AlertBox::showMessage(*message, kMessageSeconds);
        return;
    }
    auto loaded = QRBModel::objectWithDictionary<KVDProject>(data);
    // Data from which no project can be built leaves the screen as it was.
    if (!loaded)
        return;
    // This swaps the object itself. A star or privacy request still under way holds the old one,
    // which is why those callbacks also update project_.
    project_ = loaded;
    updateUI();
    if (project_->isValid())
        platform::NotificationCenter::defaultCenter().post(KVDKanbanViewController::kProjectDetailDidLoadNotification, nullptr,
            Json { { "KVDProject", data } });
    // Only the server's own answer brings the feed back; the cached one
    // would load it twice.
    if (kind == kStatusKindSuccess)
        activityTableViewDelegator_->setNeedReloadData();
}

// A leader gets the choices available for the project's owner. Anyone else gets a list of one, the
// current setting, so the sheet can still show it.
std::vector<std::int64_t> KVDProjectInfoViewController::privacyOptions() const
{
    if (!project_)
        return {};
    if (project_->isMyLeader(currentUserId()))
        return KVDProject::availablePrivacyForTeamId(project_->ownerId());
    return { project_->privacy() };
}

void KVDProjectInfoViewController::closeButtonClicked()
{
    // Outside a drawer there is nothing to dismiss and the tap has no effect.
    if (auto drawer = kvd_drawerController(*this))
        drawer->dismissRightDrawer();
}

void KVDProjectInfoViewController::starButtonClicked()
{
    if (!project_)
        return;
    // Unlike the other callbacks, this one holds the screen strongly, so it lives until the answer
    // arrives and me needs no test.
    auto me = self();
    auto project = project_;
    KVDProjectManager::sharedManager().toggleStarProject(project, [me, project](const std::optional<std::string>& message, StatusKind) {
        if (message) {
            AlertBox::showMessage(*message, kMessageSeconds);
            return;
        }
        showOkHud(project->starred() ? kStarred : kUnstarred);
        // If a load replaced project_ while the request was out, the new object may still have the
        // old star; it takes over the state from the one that was toggled.
        if (me->project_ && me->project_ != project)
            me->project_->setStarred(project->starred());
        me->updateUI();
    });
}

void KVDProjectInfoViewController::privacyButtonClicked(const std::shared_ptr<platform::View>& anchor)
{
    if (!project_)
        return;
    const auto options = privacyOptions();
    // The same test privacyOptions uses, so options that can be tapped appear exactly when the
    // user leads the project.
    const bool canChange = project_->isMyLeader(currentUserId());
    auto sheet = QRBActionSheetController::create();
    sheet->setWidth(kSheetWidth);
    std::weak_ptr<QRBActionSheetController> weakSheet = sheet;
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    for (const auto code : options) {
        auto option = KVDProjectPrivacyOptionView::viewFromNib();
        option->setPrivacy(code);
        // A mark makes sense only where there is a choice; a lone option is shown without one.
        option->setSelected(options.size() > 1 && code == project_->privacy());
        option->setUserInteractionEnabled(canChange);
        // The sheet is given the option that stores this block, so capturing the sheet strongly
        // could keep it alive after it is hidden.
        option->setOnClickBlock([weak, weakSheet, code] {
            if (auto screen = std::static_pointer_cast<KVDProjectInfoViewController>(weak.lock()))
                screen->changePrivacy(code);
            if (auto s = weakSheet.lock())
                s->hide();
        });
        // The sheet stacks its rows by constraints: each option is as tall
        // as it draws.
        option->setTranslatesAutoresizingMaskIntoConstraints(false);
        qrb_activateConstraint(platform::LayoutConstraint::create(option, platform::LayoutAttribute::Height,
            platform::LayoutRelation::Equal, KVDProjectPrivacyOptionView::kHeight));
        sheet->addCustomView(option);
    }
    sheet->showForView(anchor ? anchor : view());
}

void KVDProjectInfoViewController::changePrivacy(std::int64_t privacy)
{
    // Tapping the current setting sends no request; the sheet is hidden by the caller all the
    // same.
    if (!project_ || privacy == project_->privacy())
        return;
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    auto project = project_;
    KVDProjectManager::sharedManager().changeProjectPrivacy(project, privacy,
        [weak, project, privacy](const std::optional<std::string>& message, StatusKind) {
            // If the screen has closed meanwhile, neither the success sign nor an error is shown.
            auto screen = std::static_pointer_cast<KVDProjectInfoViewController>(weak.lock());
            if (!screen)
                return;
            if (message) {
                AlertBox::showMessage(*message, kMessageSeconds);
                return;
            }
            showOkHud(kChanged);
            // Written to the current project_, which a load may have replaced since the request
            // went out; updateUI then picks the matching icon.
            if (screen->project_)
                screen->project_->setPrivacy(privacy);
            screen->updateUI();
        });
}

void KVDProjectInfoViewController::settingsButtonClicked()
{
    if (!project_)
        return;
    auto edit = std::make_shared<KVDProjectEditViewController>();
    // The edit screen gets the project as it is now; on return, viewWillAppear schedules a reload
    // that brings in what was saved.
    edit->setProject(project_);
    openViewController(edit);
}

void KVDProjectInfoViewController::membersRowClicked()
{
    if (!project_)
        return;
    auto members = std::make_shared<KVDGroupMemberViewController>();
    members->setDataModel(project_);
    openViewController(members);
}

void KVDProjectInfoViewController::memberIconTapped(const std::string& userId)
{
    if (!project_)
        return;
    // This is a notice and not a barrier: the detail screen opens below even when the project is
    // not yet valid.
    if (!project_->isValid())
        AlertBox::showMessage(kSyncing, kMessageSeconds);
    auto detail = std::make_shared<KVDProjectMemberDetailViewController>();
    // The icon reports just an id, so the person is looked up in the contact book and not in the
    // project's member list.
    detail->setSelectUser(ContactBook::fromId(userId));
    detail->setDataModel(project_);
    openViewController(detail);
}

void KVDProjectInfoViewController::filesRowClicked()
{
    // A project without a folder id has nothing to open, so the tap is ignored.
    if (!project_ || project_->folderId().empty())
        return;
    // The project's folder, titled with the project's name.
    const NetDiskFolderRequest folder { project_->folderId(), project_->projectName() };
    // The name is passed a second time as the title, so the screen is labelled even if a
    // placeholder takes its place.
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(kNetDiskScreen, folder, project_->projectName()));
}
