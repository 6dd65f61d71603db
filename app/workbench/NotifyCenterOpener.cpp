#include "workbench/NotifyCenterOpener.h"

#include <charconv>
#include <variant>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "approvals/ApprovalScreens.h"
#include "shell/CrmSubjectHook.h"
#include "shell/ObjectTypeRouter.h"
#include "shell/QZPlaceholderViewController.h"
#include "store/LocalCache.h"
#include "work/detailPage/QZWorkStatusDetailViewController.h"
#include "workbench/NotifyCenterItem.h"

namespace NotifyCenterOpener {

namespace {

double lastHandledTap = -1e9;

bool isReviewCode(const std::string& code)
{
    if (code == "218" || code == "219" || code == "221")
        return true;
    return code.size() == 3 && code >= "211" && code <= "217";
}

// The CRM reads the record once and makes its screen; the loading
// indicator covers the read, a failure shows its message for 2 seconds.
void openCrmRecord(const CrmSubjectHook::Fetch& fetch, std::int64_t id)
{
    showGlobalLoading();
    fetch(id, [](std::shared_ptr<platform::ViewController> screen, const std::optional<std::string>& message) {
        hideGlobalLoading();
        if (!screen) {
            AlertBox::showMessage(message && !message->empty() ? *message : std::string("请求失败"), 2);
            return;
        }
        openViewController(screen);
    });
}

} // namespace

Kind kindForObjectType(const std::string& code)
{
    if (code == "302")
        return Kind::Praise;
    if (routeForObjectType(code))
        return Kind::ObjectRoute;
    if (isReviewCode(code))
        return Kind::Review;
    if (code == "405")
        return Kind::CrmCustomer;
    if (code == "406")
        return Kind::CrmOpportunity;
    if (code == "407")
        return Kind::CrmComment;
    if (code == "600")
        return Kind::Project;
    if (code == "601")
        return Kind::ProjectTeam;
    return Kind::None;
}

std::optional<std::int64_t> crmObjectId(const std::string& text)
{
    std::int64_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (text.empty() || *begin == '+' || *begin == '-')
        return std::nullopt;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

Kind openDetailViewController(const std::shared_ptr<NotifyCenterItem>& item)
{
    if (!item)
        return Kind::None;
    // Read before the mark clears it: the detail shows how many were new.
    const std::uint32_t unread = item->unread();
    if (unread > 0)
        LocalCache::instance().clearNotifyCenterItemUnread(item->notifyId());
    const std::string objectId = item->objectId();
    const Kind kind = kindForObjectType(item->objectType());
    switch (kind) {
    case Kind::None:
        break;
    case Kind::ObjectRoute:
        if (auto screen = detailControllerForObjectType(item->objectType(), objectId)) {
            // The feed's detail pages show the new comments and may delete;
            // other details (tasks, events) take neither.
            if (auto detail = std::dynamic_pointer_cast<QZWorkStatusDetailViewController>(screen)) {
                detail->nUnreadCount = unread;
                detail->canDelete = true;
            }
            openViewController(screen);
        }
        break;
    case Kind::Review:
        openViewController(QZPlaceholderViewController::screenOrPlaceholder(
            kReviewScreen, ReviewRecordRef { item->subType(), objectId }, "审批详情"));
        break;
    case Kind::Praise:
        openViewController(QZPlaceholderViewController::screenOrPlaceholder(kPraiseScreen, std::monostate {}, "赞"));
        break;
    case Kind::CrmCustomer:
    case Kind::CrmOpportunity:
    case Kind::CrmComment: {
        // The CRM paths take the id as a number: an id that is none would
        // ask for some other record, or for nothing the server knows.
        const auto id = crmObjectId(objectId);
        if (!id)
            return Kind::None;
        // The CRM fills the hook at start-up; without it nothing is read.
        const auto& hook = CrmSubjectHook::shared();
        const auto& fetch = kind == Kind::CrmCustomer ? hook.customer
            : kind == Kind::CrmOpportunity           ? hook.opportunity
                                                     : hook.comment;
        if (fetch)
            openCrmRecord(fetch, *id);
        break;
    }
    case Kind::Project:
        openViewController(QZPlaceholderViewController::screenOrPlaceholder(kProjectScreen, objectId, "项目"));
        break;
    case Kind::ProjectTeam:
        openViewController(QZPlaceholderViewController::screenOrPlaceholder(kTeamScreen, objectId, "团队"));
        break;
    }
    return kind;
}

bool acceptTap(double nowSeconds)
{
    if (nowSeconds - lastHandledTap < kTapDebounceSeconds)
        return false;
    lastHandledTap = nowSeconds;
    return true;
}

void resetTapGateForTesting()
{
    lastHandledTap = -1e9;
}

} // namespace NotifyCenterOpener
