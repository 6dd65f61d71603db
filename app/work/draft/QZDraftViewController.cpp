#include "work/draft/QZDraftViewController.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/NavigationAddition.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/QueryEncoding.h"
#include "platform/ui/Label.h"
#include "shell/QZPlaceholderViewController.h"
#include "work/QZComposeAnnouncementViewController.h"
#include "work/QZComposeBaseViewController.h"
#include "work/QZComposeViewController.h"
#include "work/draft/DraftScreenArgument.h"
#include "work/draft/QZdraftCell.h"

namespace {

// The count the push channel keeps of drafts the user has not seen.
constexpr const char* kDraftUnreadKey = "UNREAD_DRAFT_COUNT";

// One time mark for every draft box, so a double tap opens one composer.
double& lastDraftTap()
{
    static double mark = -1e18;
    return mark;
}

std::shared_ptr<platform::ViewController> draftScreenByName(const char* className, const Json& draft,
    std::function<void(const Json&)> onDelete)
{
    return QZPlaceholderViewController::screenOrPlaceholder(std::string(className),
        DraftScreenArgument { draft, std::move(onDelete) }, "草稿箱");
}

} // namespace

QZDraftViewController::~QZDraftViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<QZDraftViewController> QZDraftViewController::self()
{
    return std::static_pointer_cast<QZDraftViewController>(sharedFromThis());
}

void QZDraftViewController::resetTapForTesting()
{
    lastDraftTap() = -1e18;
}

std::shared_ptr<platform::ViewController> QZDraftViewController::createViewControllerWithType(int workType,
    const Json& draft, std::function<void(const Json& draft)> onDelete)
{
    switch (workType) {
    case 101: {
        auto composer = std::make_shared<QZComposeViewController>();
        composer->setReportType(int(jsonIntegerAtPath(draft, "type", 0)));
        composer->onDelete = std::move(onDelete);
        composer->setDraft(draft);
        return composer;
    }
    case 104: {
        auto composer = std::make_shared<QZComposeAnnouncementViewController>();
        composer->setDraft(draft);
        composer->onDelete = std::move(onDelete);
        return composer;
    }
    // Composers of other parts of the app, found by name.
    case 103:
        return draftScreenByName("QZComposeTaskViewController", draft, std::move(onDelete));
    case 105:
        return draftScreenByName("QZComposePostsViewController", draft, std::move(onDelete));
    case 107:
        return draftScreenByName("OAEventViewController", draft, std::move(onDelete));
    default:
        return nullptr;
    }
}

void QZDraftViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle("草稿箱");
    attachBackButtonTitle(*this, "返回");
    view()->setBackgroundColor(platform::Color::hex(0xf4f6f8));

    tableView_ = std::make_shared<platform::TableView>(view()->bounds(), platform::TableViewStyle::Grouped);
    tableView_->setAccessibilityIdentifier("QZDraft.table");
    tableView_->registerCell(QZdraftCell::kIdentifier, [] { return std::make_shared<QZdraftCell>(); });
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self()));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self()));
    view()->addSubview(tableView_);

    emptyCell_ = std::make_shared<platform::View>(view()->bounds());
    emptyCell_->setAccessibilityIdentifier("QZDraft.empty");
    auto hint = std::make_shared<platform::Label>(platform::Rect(0, 120, view()->bounds().size.width, 24));
    hint->setText("草稿箱是空的");
    hint->setTextAlignment(platform::TextAlignment::Center);
    hint->setTextColor(platform::Color::hex(0x999999));
    emptyCell_->addSubview(hint);
    emptyCell_->setHidden(true);
    tableView_->addSubview(emptyCell_);

    showHudInView(view());
    getDraftList();

    std::weak_ptr<QZDraftViewController> weak = self();
    platform::NotificationCenter::defaultCenter().addObserver(this,
        QZComposeBaseViewController::kUpdateDraftListNotification, [weak](const platform::Notification&) {
            if (auto screen = weak.lock())
                screen->updateDraftList();
        });
}

void QZDraftViewController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    if (tableView_ && tableView_->frame() != view()->bounds())
        tableView_->setFrame(view()->bounds());
}

void QZDraftViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    isTaped_ = false;
}

void QZDraftViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    apiRequest("draftBox/clear/unread", ApiRequestMethod::PUT, Json::object(), nullptr);
    setCachedValue(kDraftUnreadKey, std::string());
}

void QZDraftViewController::getDraftList()
{
    drafts_ = Json::array();
    updateDraftList();
}

void QZDraftViewController::updateDraftList()
{
    std::weak_ptr<QZDraftViewController> weak = self();
    ++pendingLists_;
    apiRequest("draftBox/get/list", ApiRequestMethod::GET, Json::object(),
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            --screen->pendingLists_;
            if (message)
                AlertBox::showMessage(*message, 2);
            else
                screen->drafts_ = data.is_array() ? data : Json::array();
            hideHudInView(screen->view());
            screen->reloadTable();
        });
}

void QZDraftViewController::reloadTable()
{
    if (!tableView_)
        return;
    emptyCell_->setHidden(!drafts_.empty());
    tableView_->reloadData();
}

void QZDraftViewController::deleteDraft(const Json& draft)
{
    const std::string id = jsonStringAtPath(draft, "id");
    std::weak_ptr<QZDraftViewController> weak = self();
    apiRequest("draftBox/delete/" + platform::percentEncode(id), ApiRequestMethod::DELETE, Json::object(),
        [weak, id](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            if (message) {
                AlertBox::showMessage(*message, 2);
            } else {
                AlertBox::showMessage("删除成功", 1.5);
                screen->draftWasDeleted(Json { { "id", id } });
            }
            screen->reloadTable();
        });
}

void QZDraftViewController::draftWasDeleted(const Json& draft)
{
    // The fetched draft and its list entry need not be the same dictionary:
    // the id is what they share.
    const std::string id = jsonStringAtPath(draft, "id");
    Json kept = Json::array();
    for (const auto& entry : drafts_)
        if (jsonStringAtPath(entry, "id") != id)
            kept.push_back(entry);
    drafts_ = std::move(kept);
    reloadTable();
}

int QZDraftViewController::numberOfSections(platform::TableView&)
{
    return int(drafts_.size());
}

std::shared_ptr<platform::TableViewCell> QZDraftViewController::cellForRow(platform::TableView& table,
    const platform::IndexPath& path)
{
    auto cell = std::static_pointer_cast<QZdraftCell>(table.dequeueReusableCell(QZdraftCell::kIdentifier, path));
    if (cell && path.section >= 0 && std::size_t(path.section) < drafts_.size())
        cell->setData(drafts_[std::size_t(path.section)]);
    return cell;
}

std::optional<double> QZDraftViewController::heightForRow(platform::TableView&, const platform::IndexPath&)
{
    return QZdraftCell::kRowHeight;
}

void QZDraftViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    const double now = platform::RunLoop::main().now();
    if (now - lastDraftTap() < kTapInterval || isTaped_)
        return;
    lastDraftTap() = now;
    if (path.section < 0 || std::size_t(path.section) >= drafts_.size()) {
        // The list changed under the finger: fetch it again, and let the
        // next tap through.
        updateDraftList();
        return;
    }
    isTaped_ = true;
    openDraft(drafts_[std::size_t(path.section)]);
}

void QZDraftViewController::openDraft(const Json& entry)
{
    const std::string id = jsonStringAtPath(entry, "id");
    const int workType = int(jsonIntegerAtPath(entry, "workType", 0));
    std::weak_ptr<QZDraftViewController> weak = self();
    apiRequest("draftBox/get/" + platform::percentEncode(id), ApiRequestMethod::GET, Json::object(),
        [weak, workType](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            if (message || !data.is_object()) {
                AlertBox::showMessage(kDeletedMessage, 1.5);
                screen->updateDraftList();
            } else {
                std::weak_ptr<QZDraftViewController> box = screen;
                auto composer = createViewControllerWithType(workType, data, [box](const Json& draft) {
                    if (auto list = box.lock())
                        list->draftWasDeleted(draft);
                });
                if (composer)
                    presentOnTopAnimated(wrapInNavigationController(composer), true);
            }
            screen->isTaped_ = false;
        });
}

std::vector<std::shared_ptr<platform::TableViewRowAction>> QZDraftViewController::editActionsForRow(
    platform::TableView&, const platform::IndexPath&)
{
    std::weak_ptr<QZDraftViewController> weak = self();
    auto action = platform::TableViewRowAction::create(platform::TableViewRowActionStyle::Default, kDeleteActionTitle,
        [weak](platform::TableViewRowAction&, const platform::IndexPath& path) {
            auto screen = weak.lock();
            if (screen && path.section >= 0 && std::size_t(path.section) < screen->drafts_.size())
                screen->deleteDraft(screen->drafts_[std::size_t(path.section)]);
        });
    action->setBackgroundColor(platform::Color::rgb(243, 49, 49));
    // The blank title leaves the patterned picture to say what the button does.
    action->setBackgroundPattern(bundleImage(kDeleteActionPattern));
    return { action };
}

void QZDraftViewController::commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle style,
    const platform::IndexPath& path)
{
    if (style == platform::TableViewCellEditingStyle::Delete && path.section >= 0
        && std::size_t(path.section) < drafts_.size())
        deleteDraft(drafts_[std::size_t(path.section)]);
}
