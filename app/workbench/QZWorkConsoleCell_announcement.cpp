/*
 * Shows the latest announcements as one scrolling line and opens the one on display when tapped.
 * Loads start from reloadData(), from a delayed reload after an announcement is composed or
 * deleted, or at once from a matching notify-centre item. They all go through
 * reloadAnnouncementsAndUpdateUI() to didReceiveAnnouncements(), which compares the answer with
 * rawAnnouncements_, reports a layout change and then feeds the scroller. cellTapped() uses the
 * scroller's index on that same list, so the list and the titles must be replaced together.
 * internalInit() must run first, as it creates the scroller.
 */
#include "workbench/QZWorkConsoleCell_announcement.h"

#include <sstream>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/TextScrolling/QZTextScrollingView.h"
#include "SDK/customViews/TextScrolling/TextScrollingViewDelegator.h"
#include "SDK/utils/AmbushPoint/AmbushPointManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shell/QZPlaceholderViewController.h"
#include "store/LocalCache.h"
#include "workbench/NotifyCenterItem.h"
#include "workbench/WorkConsoleCardData.h"
#include "workbench/WorkbenchNotifications.h"

QZWorkConsoleCell_announcement::~QZWorkConsoleCell_announcement()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // Drops a reload still waiting for its delay. The scroller is checked because it exists only
    // once internalInit() has run.
    platform::RunLoop::main().cancel(reloadKey_);
    if (scrollingDelegator_)
        scrollingDelegator_->stopAnimating();
}

void QZWorkConsoleCell_announcement::internalInit()
{
    QZWorkConsoleBaseCell::internalInit();
    // The card's own address is part of the key, so cancelling it cannot remove another living
    // card's reload.
    std::ostringstream key;
    key << kClassName << ".reload." << static_cast<const void*>(this);
    reloadKey_ = key.str();
    setBackgroundColor(platform::Color::whiteColor());
    contentView()->setBackgroundColor(platform::Color::whiteColor());
    // The views below are added to the cell itself, so hiding the content view does not hide them.
    contentView()->setHidden(true);
    titleScrollingView_ = std::make_shared<QZTextScrollingView>();
    titleScrollingView_->setClipsToBounds(true);
    indexLabel_ = std::make_shared<QZTextScrollingView>();
    indexLabel_->setClipsToBounds(true);
    countLabel_ = std::make_shared<platform::Label>();
    countLabel_->setTextColor(platform::Color::rgb(153, 153, 153));
    countLabel_->setFont(platform::Font::systemFont(14));
    logo_ = std::make_shared<platform::ImageView>(bundleImage("announce_ontop_icon"));
    scrollingDelegator_ = std::make_shared<TextScrollingViewDelegator>();
    scrollingDelegator_->setContentScrollingView(titleScrollingView_);
    scrollingDelegator_->setIndexScrollingView(indexLabel_);
    scrollingDelegator_->setCountLabel(countLabel_);
    addSubview(logo_);
    addSubview(titleScrollingView_);
    addSubview(indexLabel_);
    addSubview(countLabel_);
    setAccessibilityIdentifier("workbench.announcement");

    // Handlers outlive this call and may run after the card is gone, so they lock a weak pointer
    // each time.
    std::weak_ptr<platform::View> weak = sharedFromThis();
    auto card = [weak] { return std::dynamic_pointer_cast<QZWorkConsoleCell_announcement>(weak.lock()); };
    addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([card](platform::GestureRecognizer&) {
        if (auto self = card())
            self->cellTapped();
    }));
    auto& centre = platform::NotificationCenter::defaultCenter();
    for (const char* name : { kComposedAnnoucementNotification, kDeletedAnnoucementNotification })
        centre.addObserver(this, name, [card](const platform::Notification&) {
            if (auto self = card())
                self->scheduleReload();
        });
    auto viewer = std::dynamic_pointer_cast<QZWorkConsoleCell_announcement>(sharedFromThis());
    LocalCache::instance().registerMsgDelegate(std::weak_ptr<MsgNotifyDelegate>(viewer));
}

void QZWorkConsoleCell_announcement::layoutSubviews()
{
    QZWorkConsoleBaseCell::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();
    // Leaves 10 above and below the text: height 44 gives a line of 24 at y 10. Below 20 the line
    // becomes 0, not negative.
    const double lineHeight = std::max(0.0, height - 20);
    logo_->setFrame({ 17, 16, 24, 14 });
    countLabel_->setFrame({ width - 14 - 16, (height - 18) / 2, 16, 18 });
    indexLabel_->setFrame({ width - 14 - 16 - 8, (height - lineHeight) / 2, 8, lineHeight });
    const double titleX = 17 + 24 + 17;
    // The title takes what remains between the logo and the index: at width 375 it starts at 58
    // and is 262 wide, ending 17 before the index at 337. A narrow card gives 0.
    titleScrollingView_->setFrame({ titleX, (height - lineHeight) / 2, std::max(0.0, width - 14 - 16 - 8 - 17 - titleX), lineHeight });
}

// The force flag makes no difference here; each call sends a request.
void QZWorkConsoleCell_announcement::reloadData(bool)
{
    reloadAnnouncementsAndUpdateUI();
}

// Waits kReloadDelay before asking the server, under the key the destructor cancels.
void QZWorkConsoleCell_announcement::scheduleReload()
{
    std::weak_ptr<platform::View> weak = sharedFromThis();
    platform::RunLoop::main().schedule(reloadKey_, kReloadDelay, [weak] {
        if (auto self = std::dynamic_pointer_cast<QZWorkConsoleCell_announcement>(weak.lock()))
            self->reloadAnnouncementsAndUpdateUI();
    });
}

void QZWorkConsoleCell_announcement::reloadAnnouncementsAndUpdateUI()
{
    ++loads_;
    std::weak_ptr<platform::View> weak = sharedFromThis();
    apiRequest(kApi, ApiRequestMethod::GET, { { "offset", 0 }, { "limit", 5 } },
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // A failed load shows its message for 3 seconds, even if the card has gone, and leaves
            // the current list and scrolling as they were.
            if (message) {
                AlertBox::showMessage(*message, 3);
                return;
            }
            if (auto self = std::dynamic_pointer_cast<QZWorkConsoleCell_announcement>(weak.lock()))
                self->didReceiveAnnouncements(jsonArrayAtPath(data, "items"));
        });
}

void QZWorkConsoleCell_announcement::didReceiveAnnouncements(const Json& announcements)
{
    // Anything other than an array counts as an empty list, so the size and index uses below stay
    // valid.
    const Json received = announcements.is_array() ? announcements : Json::array();
    // An unchanged answer ends here, so the running line is not restarted and the table gets no
    // needless layout report.
    if (WorkConsoleCardData::isDeepEqualDictionaryArray(received, rawAnnouncements_))
        return;
    // Read before the list is replaced, since the layout action depends on both the old and the
    // new count.
    const std::size_t oldCount = rawAnnouncements_.size();
    rawAnnouncements_ = received;
    if (auto action = WorkConsoleCardData::layoutActionForCounts(oldCount, received.size()))
        reportLayout(*action);
    scrollingDelegator_->setTextList(WorkConsoleCardData::decodeRawDictionaries(received, "title"));
    scrollingDelegator_->startAnimatingWithDelay(false);
}

void QZWorkConsoleCell_announcement::cellTapped()
{
    const auto index = scrollingDelegator_->currentIndex();
    // The list may have shrunk under the line still shown: such a tap opens nothing.
    if (index < 0 || std::size_t(index) >= rawAnnouncements_.size())
        return;
    AmbushPointManager::shareInstanced().saveAmbushPointWithCode("M10520");
    const std::string id = jsonStringAtPath(rawAnnouncements_[std::size_t(index)], "id");
    openViewController(QZPlaceholderViewController::screenOrPlaceholder("PublishDetailVC", id, "公告详情"));
}

void QZWorkConsoleCell_announcement::onNotifyCenterChangedWithItems(
    const std::optional<std::vector<std::shared_ptr<NotifyCenterItem>>>& items)
{
    if (!items)
        return;
    // One matching item is enough: the reload fetches the whole list, so further matches in the
    // batch would only repeat the request. Null entries are skipped.
    for (const auto& item : *items) {
        if (item && item->isAnnouncementType() && (item->isCreated() || item->isDeleted())) {
            reloadAnnouncementsAndUpdateUI();
            return;
        }
    }
}
