/*
 * Shows feature cards, version notices and pointing tips, and remembers in the user defaults which
 * features and tips have been seen. showFeatureCard accepts a fixed set of keys and gives the card
 * two blocks, which mark a feature as seen and may lead on to a tip. showOnceTip picks container,
 * target and direction from the key, and closing a tip runs onceTipDismissed, which can start the
 * next one. Views related to an anchor are kept in a side table, which must be filled before the
 * tip that looks them up.
 */
#include "SDK/NetClient/screen/OncePrompts.h"

#include "SDK/NetClient/StoredValues.h"
#include "SDK/customViews/QZCustomAlertView/QZCustomAlertView.h"
#include "SDK/customViews/AlertBox.h"
#include "platform/foundation/UrlOpener.h"
#include "SDK/customViews/QRBPopTipView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/Window.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>

namespace {

using Direction = QRBPopTipView::Direction;

// Extra views filed under an anchor by name. The references are weak, so the table keeps neither
// the anchor nor the views alive.
struct OnceTipAttachments {
    // The table is keyed by raw address, which a later view may reuse; once this has expired,
    // lookups treat the entry as absent.
    std::weak_ptr<platform::View> anchorAlive;
    std::map<std::string, std::weak_ptr<platform::View>> views;
};
std::map<const platform::View*, OnceTipAttachments>& onceTipAttachments()
{
    static std::map<const platform::View*, OnceTipAttachments> attachments;
    return attachments;
}

bool onceTipUnseen(const std::string& key)
{
    // With nothing stored the default "1" means unseen. Only the string "1" counts, so any other
    // stored value, even the number 1, means seen.
    const Json flag = userDefault(key, "1");
    return flag.is_string() && flag.get<std::string>() == "1";
}

void onceTipMarkSeen(const std::string& key)
{
    setUserDefault(key, "0");
}

// Nothing when the anchor is not on that window: a tip would point at
// nothing the user sees.
std::optional<platform::Rect> onceTipAnchorBounds(const std::shared_ptr<platform::View>& anchor,
    const platform::Window& window)
{
    if (!anchor || anchor->window() != &window || !anchor->isVisibleInTree())
        return std::nullopt;
    // In the window's coordinates, because the tips that use this rectangle are added to the
    // window.
    return anchor->convertRect(anchor->bounds(), &window);
}

void onceTipDismissed(const std::string& key, const std::weak_ptr<platform::View>& weakAnchor)
{
    // Marked first, so that whatever the steps below set off already finds this tip seen.
    onceTipMarkSeen(key);
    if (key == "workconsolePlus") {
        platform::NotificationCenter::defaultCenter().post(kShowTaskPopTipFeature);
    } else if (key == "adminInviteFeature") {
        if (auto anchor = weakAnchor.lock()) {
            // Must be fetched before the next line drops the anchor's entry. If it is missing, the
            // follow-up gets no target, is not shown and stays unseen.
            auto member = onceTipAttachedView(*anchor, "showmemberview");
            removeOnceTipAttachedViews(*anchor);
            showOnceTip("长按通讯录中的联系人可以将其保存到系统通讯录上!", "contactExport", member);
        }
    } else if (key == "crmAddComment") {
        // This key has a fixed place on the screen, so it needs no anchor.
        showOnceTip("点击进入客户信息编辑", "crmCustomerDetail", nullptr);
    }
}

// Returned by reference so that the setter can assign to the one shared handler.
std::function<void()>& versionNoticeClosedHandler()
{
    static std::function<void()> handler;
    return handler;
}

void featureCardVersionNoticeClosed()
{
    // Calls a copy, so the handler may install another one while it runs.
    if (auto handler = versionNoticeClosedHandler())
        handler();
}

void featureCardOpen(const std::string& url)
{
    if (!url.empty())
        platform::UrlOpener::shared().openURL(url);
}

// The three version keys are not recorded as seen, so their notice shows each time it is asked
// for.
constexpr const char* kNewVersionNotify = "newVersionNotify";
constexpr const char* kNewEnterpriseVersionNotify = "newEnterpriseVersionNotify";
constexpr const char* kNewMustUpgradeVersionNotify = "newMustUpgradeVersionNotify";
constexpr const char* kShowContactBookFeatureCard = "showContactBookFeatureCard";

// The list decides which keys count as one-time features; a new feature card has to be added here
// or showFeatureCard refuses it.
bool featureCardIsFeatureKey(const std::string& key)
{
    static const char* const keys[] = { "showReportFeatureCard", "showOutsideFeatureCard",
        "showAnnouncementFeatureCard", "showTaskFeatureCard", "showFileCenterFeatureCard",
        "showGroupContactFeatureCard", kShowContactBookFeatureCard, "showCRMMainPageFeatureCard",
        "showReviewPageFeatureCard" };
    // The comparison is by text, since the key being looked for is a std::string.
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// The feature card of each key while it is on screen. A screen showing its
// card as it appears can appear again under the card (a notification's route
// pops and pushes beneath it); the card up already is the one the user
// answers, and each further one would lay one more dimmed backdrop over
// the whole window.
std::map<std::string, std::weak_ptr<QZCustomAlertView>>& featureCardsShown()
{
    static std::map<std::string, std::weak_ptr<QZCustomAlertView>> shown;
    return shown;
}

} // namespace

void setVersionNoticeClosedHandler(std::function<void()> handler)
{
    versionNoticeClosedHandler() = std::move(handler);
}

// Gives nothing for an empty title or key, an unknown key, or a feature already seen. Otherwise it
// returns the card on screen, either a new one or the one already up for the same feature.
std::shared_ptr<QZCustomAlertView> showFeatureCard(const std::string& title, const std::string& key,
    const std::shared_ptr<platform::Image>& picture, const std::string& text, const std::string& buttonTitle,
    const std::shared_ptr<platform::View>& tipAnchor, const std::string& releaseNotesUrl)
{
    if (title.empty() || key.empty())
        return nullptr;
    const bool isVersionKey = key == kNewVersionNotify || key == kNewEnterpriseVersionNotify
        || key == kNewMustUpgradeVersionNotify;
    const bool isFeatureKey = featureCardIsFeatureKey(key);
    if (!isVersionKey && !isFeatureKey)
        return nullptr;
    if (isFeatureKey && !onceTipUnseen(key)) {
        // The invitation step normally follows the closing of this card. With the card already
        // seen, the notification is posted here so that the step still gets its turn.
        if (key == kShowContactBookFeatureCard)
            platform::NotificationCenter::defaultCenter().post(kShowAdminInviteFeature);
        return nullptr;
    }

    if (isFeatureKey) {
        // A card can outlive its time on screen if someone still holds it, so being alive is not
        // enough; it must also have a superview.
        if (auto shown = featureCardsShown()[key].lock(); shown && shown->superviewPtr())
            return shown;
    }

    std::shared_ptr<QZCustomAlertView> card;
    if (isVersionKey) {
        // The last argument is false only for the must-upgrade key.
        card = QZCustomAlertView::initTextScrollWithTitle(title, picture, text, std::nullopt, buttonTitle,
            key != kNewMustUpgradeVersionNotify);
        // The enterprise notice closes on a tap of its button and the must-upgrade notice stays;
        // the plain version notice keeps the card's own default.
        if (key == kNewEnterpriseVersionNotify)
            card->setNeedDisplayWhenTapRightBtn(false);
        if (key == kNewMustUpgradeVersionNotify)
            card->setNeedDisplayWhenTapRightBtn(true);
    } else {
        card = QZCustomAlertView::initWithTitle(title, picture, text, std::nullopt, buttonTitle);
    }

    // The card must not keep the anchor's screen alive. If the anchor is gone by the time of the
    // tap, the tips that point at it are not shown.
    std::weak_ptr<platform::View> weakAnchor = tipAnchor;
    // Captures copies, because the block runs long after the caller's arguments are gone.
    card->setRightBlock([key, weakAnchor, releaseNotesUrl] {
        if (featureCardIsFeatureKey(key)) {
            // The dismiss block marks it too, so the feature counts as seen whether the user taps
            // the button or closes the card.
            onceTipMarkSeen(key);
            if (key == "showReportFeatureCard")
                showOnceTip("点击切换汇报范围", "reportShowtip", weakAnchor.lock());
            else if (key == "showCRMMainPageFeatureCard")
                showOnceTip("按住可以重新排列顺序了", "crmMainPageOrder", nullptr);
            else if (key == "showReviewPageFeatureCard")
                showOnceTip("查看历史审批", "historyReviewShowtip", weakAnchor.lock());
        } else if (key == kNewVersionNotify) {
            // The address comes with the server's release notes: only a web
            // address leaves the app.
            if (isPlainWebAddress(releaseNotesUrl))
                featureCardOpen(releaseNotesUrl);
        } else {
            // Reached by the enterprise and must-upgrade keys. An empty address shows the message,
            // and featureCardOpen then ignores it.
            const std::string url = appUpdateDownloadUrl();
            if (url.empty())
                AlertBox::showMessage("无法获取更新链接", 2);
            // The card's own right-button handling has already closed it
            // unless it is set to stay; closing it again here would report the
            // notice closed twice.
            featureCardOpen(url);
        }
    });
    card->setDismissBlock([key] {
        if (featureCardIsFeatureKey(key)) {
            onceTipMarkSeen(key);
            if (key == kShowContactBookFeatureCard)
                platform::NotificationCenter::defaultCenter().post(kShowAdminInviteFeature);
        } else if (key == kNewVersionNotify || key == kNewEnterpriseVersionNotify) {
            // The must-upgrade key is left out, so closing that card does not call the handler.
            featureCardVersionNoticeClosed();
        }
    });
    card->show();
    // Recorded weakly, and only for features, so a version notice asked for twice gives two cards.
    if (isFeatureKey)
        featureCardsShown()[key] = card;
    return card;
}

void setOnceTipAttachedView(const platform::View& anchor, const std::string& name,
    const std::shared_ptr<platform::View>& view)
{
    auto& all = onceTipAttachments();
    // Entries of other anchors that have been destroyed are dropped on each call, which keeps the
    // table from growing with every screen visited.
    for (auto it = all.begin(); it != all.end();)
        it = it->second.anchorAlive.expired() && it->first != &anchor ? all.erase(it) : std::next(it);
    auto& entry = all[&anchor];
    // The anchor must already be owned by a shared_ptr. The casts go from the shared base to a
    // view and then drop const, as the weak reference is to a mutable view.
    entry.anchorAlive = std::const_pointer_cast<platform::View>(
        std::static_pointer_cast<const platform::View>(anchor.shared_from_this()));
    // A second view under the same name replaces the first.
    entry.views[name] = view;
}

// Gives nothing when the anchor has no entry or has been destroyed, when the name is unknown, or
// when the attached view itself is gone.
std::shared_ptr<platform::View> onceTipAttachedView(const platform::View& anchor, const std::string& name)
{
    auto& all = onceTipAttachments();
    auto it = all.find(&anchor);
    if (it == all.end() || it->second.anchorAlive.expired())
        return nullptr;
    auto view = it->second.views.find(name);
    return view == it->second.views.end() ? nullptr : view->second.lock();
}

void removeOnceTipAttachedViews(const platform::View& anchor)
{
    // Drops every name filed under the anchor at once; an anchor without an entry is left as it
    // is.
    onceTipAttachments().erase(&anchor);
}

// Returns the tip only when it is really on screen. Except for one key, it is marked seen on
// dismissal rather than on showing, so a tip that was never dismissed can come back.
std::shared_ptr<QRBPopTipView> showOnceTip(const std::string& text, const std::string& key,
    const std::shared_ptr<platform::View>& anchor)
{
    if (text.empty() || key.empty() || !onceTipUnseen(key))
        return nullptr;
    auto window = platform::Window::keyWindow();
    if (!window)
        return nullptr;

    auto tip = QRBPopTipView::create(text);
    const double W = platform::Screen::main().width();
    std::shared_ptr<platform::View> container = window;
    // Stays empty for an unknown key or an anchor that is not visible on the window, and the check
    // after the branches then gives up.
    std::optional<platform::Rect> target;
    Direction direction = Direction::Down;
    bool seenAtOnce = false;

    if (key == "workconsolePlus" || key == "adminInviteFeature" || key == "contactExport") {
        target = onceTipAnchorBounds(anchor, *window);
    } else if (key == "firstHasTask") {
        if (!anchor)
            return nullptr;
        direction = Direction::Up;
        // The tip goes inside the anchor, so the target below must be in the anchor's own
        // coordinates, not the window's.
        container = anchor;
        auto button = onceTipAttachedView(*anchor, "cellButton");
        // Points at the attached button when there is one, and otherwise at the whole anchor.
        target = button ? button->convertRect(button->bounds(), anchor.get()) : anchor->bounds();
        tip->edgeInsets = { -3, 0, -3, 40 };
    } else if (key == "showReplyInput") {
        direction = Direction::Up;
        target = onceTipAnchorBounds(anchor, *window);
    } else if (key == "taskDetailShowTask") {
        target = onceTipAnchorBounds(anchor, *window);
        tip->offset = -20;
    } else if (key == "reportShowtip") {
        target = onceTipAnchorBounds(anchor, *window);
        tip->offset = -10;
    } else if (key == "historyReviewShowtip" || key == "viewReviewCustomerShowtip") {
        target = onceTipAnchorBounds(anchor, *window);
        // The target may be empty here, and an empty optional must not be dereferenced.
        if (target)
            target->origin.x += 15;
        if (key == "historyReviewShowtip")
            tip->offset = -7;
    } else {
        // Places for keys that need no anchor, measured from the screen width. On a 320-point
        // screen "crmAddComment" gives x = 320 * 1 - 50 = 270 and "crmCustomerDetail" gives 320 *
        // 0.5 = 160, each the corner of a 40-point square.
        struct FixedPlace {
            const char* key;
            double xFactor, xFromRight, y;
            double width;
        };
        // x = W * xFactor - xFromRight.
        static const FixedPlace places[] = {
            { "crmAddComment", 1, 50, 5, 230 },
            { "crmAddContact", 1, 100, 45, 230 },
            { "crmAddPayment", 0.25, 0, 120, 230 },
            { "crmContractList", 0.5, 0, 100, 230 },
            { "crmCustomerDetail", 0.5, 0, 55, 230 },
            { "crmCustomerList", 0.6, 0, 20, 230 },
            { "crmShowRanking", 1, 47, 5, 260 },
            { "crmDeleteOpportunity", 0.5, 0, 60, 230 },
            { "crmMainPageOrder", 0.45, 0, 260, 230 },
        };
        for (auto& place : places)
            if (key == place.key) {
                target = platform::Rect { W * place.xFactor - place.xFromRight, place.y, 40, 40 };
                tip->maxWidth = place.width;
            }
        // The contact hint explains the entries of the add menu that opens
        // with it: given the open menu, it points at it from below instead of
        // lying over its entries.
        if (key == "crmAddContact")
            if (auto menu = onceTipAnchorBounds(anchor, *window))
                target = menu;
        // Recorded as soon as it is shown, so it does not return even if it is never dismissed.
        if (key == "crmCustomerDetail")
            seenAtOnce = true;
        if (key == "crmCustomerList") {
            if (!anchor)
                return nullptr;
            // Any tip already in the anchor, whatever its key, keeps this one from being laid over
            // it.
            for (auto& sub : anchor->subviews())
                if (std::dynamic_pointer_cast<QRBPopTipView>(sub))
                    return nullptr;
            container = anchor;
        }
    }
    if (!target)
        return nullptr;

    std::weak_ptr<platform::View> weakAnchor = anchor;
    // Set before the tip is shown, so that no dismissal can go unrecorded. The weak anchor keeps a
    // waiting tip from holding its screen alive.
    tip->dismissHandler = [key, weakAnchor] { onceTipDismissed(key, weakAnchor); };
    // A tip that cannot show where it belongs waits for a later visit.
    if (!tip->showInView(container, *target, direction))
        return nullptr;
    // Comes after the successful show; marking earlier would use up a tip that never appeared.
    if (seenAtOnce)
        onceTipMarkSeen(key);
    return tip;
}
