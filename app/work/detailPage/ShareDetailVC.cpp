#include "work/detailPage/ShareDetailVC.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/KVDUI.h"
#include "contacts/Contact.h"
#include "platform/ui/Label.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/TableView.h"

namespace {

constexpr double kShareMargin = 14;

std::shared_ptr<platform::Label> shareHeaderLabel(double fontSize, platform::Color color)
{
    auto label = std::make_shared<platform::Label>(platform::Rect(0, 0, 0, 18));
    label->setFont(platform::Font::systemFont(fontSize));
    label->setTextColor(color);
    return label;
}

} // namespace

ShareDetailVC::ShareDetailVC()
{
    setDeleteApi("posts");
    setTitleForType("分享");
    setNeedTreasure(true);
    setScopeCaption("发送给");
}

void ShareDetailVC::setShareId(std::string id)
{
    shareId_ = id;
    setObjectId(std::move(id));
}

void ShareDetailVC::viewDidLoad()
{
    shareNameLabel_ = shareHeaderLabel(15, platform::Color::rgb(51, 51, 51));
    shareDateLabel_ = shareHeaderLabel(12, platform::Color::hex(0x999999));
    QZWorkStatusDetailViewController::viewDidLoad();
    setObjectType(kObjectType);
    setScopeCaption("发送给");
    viewerToLabel()->setTextColor(platform::Color::rgb(102, 102, 102));
    setCommentEntranceHint("请输入评论内容...");
}

void ShareDetailVC::viewWillAppear(bool animated)
{
    QZWorkStatusDetailViewController::viewWillAppear(animated);
    refreshProjectRelatedStuff();
}

void ShareDetailVC::viewWillDisappear(bool animated)
{
    QZWorkStatusDetailViewController::viewWillDisappear(animated);
    KVDUI::blueIt(*this);
}

void ShareDetailVC::requestAll()
{
    // The base's load runs before viewDidLoad returns: the cache key and the
    // comment list's "objectType" must already be the post's.
    setObjectType(kObjectType);
    requestShareInfo();
    requestComments();
}

void ShareDetailVC::requestShareInfo()
{
    setObjectId(shareId_);
    std::weak_ptr<ShareDetailVC> weak = std::static_pointer_cast<ShareDetailVC>(sharedFromThis());
    requestWorkStatusDetail(shareId_, "projects/posts", [weak](const Json& detail) {
        if (auto screen = weak.lock())
            screen->onRequestInfo(detail);
    });
}

void ShareDetailVC::onRequestInfo(const Json& detail)
{
    if (!detail.is_object())
        return;
    onRequestDetail(detail);
    configRightBarButton();
    refreshProjectRelatedStuff();
    scrollToCommentsOnce();
}

bool ShareDetailVC::isForProject() const
{
    return !jsonStringAtPath(requestData(), "projectId").empty();
}

void ShareDetailVC::refreshProjectRelatedStuff()
{
    projectLook_ = isForProject();
    // needTreasure follows the data last taken in: a stored copy may say
    // otherwise than the server's answer after it.
    if (projectLook_) {
        KVDUI::greenIt(*this);
        setTitleForType("动态");
    } else {
        KVDUI::blueIt(*this);
        setTitleForType("分享");
    }
    configRightBarButton();
}

void ShareDetailVC::requestComments()
{
    if (shareId_.empty())
        return;
    requestWorkStatusComment(shareId_, kReportCommentsApi);
}

void ShareDetailVC::didPopulateComment()
{
    scrollToCommentsOnce();
}

void ShareDetailVC::scrollToCommentsOnce()
{
    // Comments that come before the post's text would be pushed down by it
    // again: the scroll waits until both are shown, and happens once, so a
    // later copy never pulls the reader back.
    if (!needScrollToComment || scrolledToComments_ || !myTableView() || !requestData().is_object()
        || allCommentsList().empty())
        return;
    scrolledToComments_ = true;
    myTableView()->layoutIfNeeded();
    // The block just above the comments goes to the top, so the comments
    // fill the screen below it.
    myTableView()->scrollToRow(platform::IndexPath::forRow(0, commentSectionNumber()),
        platform::TableViewScrollPosition::Top, true);
}

void ShareDetailVC::loadDetailHeader()
{
    const double width = platform::Screen::main().width();
    auto gap = [width] { return std::make_shared<platform::View>(platform::Rect(0, 0, width, 6)); };
    addDetailRow(gap());
    auto header = std::make_shared<platform::View>(platform::Rect(kShareMargin, 0, width - 2 * kShareMargin, 40));
    shareNameLabel_->setText(createdByIdInfo_ ? createdByIdInfo_->fullname() : std::string());
    shareNameLabel_->setFrame({ 0, 0, width - 2 * kShareMargin, 20 });
    shareDateLabel_->setText(formatedDateString(createdAt_));
    shareDateLabel_->setFrame({ 0, 22, width - 2 * kShareMargin, 18 });
    header->addSubview(shareNameLabel_);
    header->addSubview(shareDateLabel_);
    addDetailRow(header);
    addDetailRow(gap());
}

void ShareDetailVC::loadDetailFooter()
{
    auto viewer = viewerToLabel();
    if (viewer->text().empty())
        return;
    layoutViewerStuff();
    addDetailRow(viewer);
}
