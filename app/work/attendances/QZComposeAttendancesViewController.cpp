/*
 * Builds, checks and posts an outdoor check-in on top of the shared composer. The place comes in
 * through create and is replaced by takeNewPlace; the label, the request body and the photo
 * metadata read it from mapPOI_. A running timer stands for a fresh place: viewDidLoad and
 * takeNewPlace start it, and once it has run out tapOutdoorSend offers the picker instead of
 * sending. The callbacks given to buttons, timers, the request and the picker hold the screen
 * weakly, so none of them keeps it alive or acts on it after it is gone.
 */
#include "work/attendances/QZComposeAttendancesViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "contacts/Contact.h"
#include "media/QRBMetaImage.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "work/attendances/LocationMapViewController.h"
#include "work/attendances/OutdoorRequests.h"

using namespace platform;

namespace {

// Null contacts are dropped; the order and any repeated ids stay as they were.
std::vector<std::string> outdoorContactIds(const QZComposeBaseViewController::ContactList& contacts)
{
    std::vector<std::string> ids;
    for (const auto& contact : contacts)
        if (contact)
            ids.push_back(contact->cid());
    return ids;
}

// For " Acme \n" first is 1 and last is 4, so substr(1, 4) gives "Acme". Text with nothing but
// blanks must return early, because substr would throw on npos.
std::string outdoorTrimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

// Uses new because the constructor is protected and make_shared cannot reach it. The shared owner
// made here is what outdoorSelf relies on.
std::shared_ptr<QZComposeAttendancesViewController> QZComposeAttendancesViewController::create(MapCommonPOI mapPOI)
{
    return std::shared_ptr<QZComposeAttendancesViewController>(new QZComposeAttendancesViewController(std::move(mapPOI)));
}

QZComposeAttendancesViewController::QZComposeAttendancesViewController(MapCommonPOI mapPOI)
    : mapPOI_(std::move(mapPOI))
{
    isNeedAT_ = true;
    isNeedReceipt_ = true;
    isNeedCrm_ = true;
    statusTitle_ = "抄送";
    isCustomTitle_ = false;
    selectedType_ = "0";
    shouldStoreUploadImageToCache_ = false;
}

// The timer's callback holds a weak pointer and would do nothing by now; cancelling takes the
// pending entry off the main loop instead of leaving it there for up to 15 minutes.
QZComposeAttendancesViewController::~QZComposeAttendancesViewController()
{
    if (antiCheatingTimer_)
        RunLoop::main().cancel(antiCheatingTimer_);
}

// Needs a living shared owner, so it must not be called from the constructor or the destructor,
// where shared_from_this throws.
std::shared_ptr<QZComposeAttendancesViewController> QZComposeAttendancesViewController::outdoorSelf()
{
    return std::static_pointer_cast<QZComposeAttendancesViewController>(shared_from_this());
}

void QZComposeAttendancesViewController::viewDidLoad()
{
    QZComposeBaseViewController::viewDidLoad();
    // Image, file, mention, customer and receipt: no vote.
    setInputMode(47);
    isShowPoptip_ = true;
    std::weak_ptr<QZComposeAttendancesViewController> weak = outdoorSelf();
    navigationItem().setRightBarButtonItem(barButtonWithTitle("发送", [weak](BarButtonItem&) {
        if (auto self = weak.lock())
            self->tapOutdoorSend();
    }));
    requestOutdoorConfig();
    setTitle(kTitle);
    if (auto field = titleTextLabel())
        field->setPlaceholder("客户名称");

    poiRow_ = std::make_shared<Button>(Rect { 0, 0, view()->bounds().size.width, 44 });
    poiRow_->setAccessibilityIdentifier("OutdoorCompose.place");
    poiRow_->setBackgroundColor(Color::whiteColor());
    poiTitleLabel_ = std::make_shared<Label>(Rect { 15, 0, view()->bounds().size.width - 30, 44 });
    poiTitleLabel_->setTextColor(Color::rgb(51, 51, 51));
    poiRow_->addSubview(poiTitleLabel_);
    poiRow_->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        // The composer keeps no draft: the place row leaves the whole
        // check-in flow, picker and all.
        if (auto self = weak.lock())
            self->backButtonPressed();
    });
    if (auto scroll = scrollView())
        scroll->addSubview(poiRow_);
    // The content starts at 54: the 44 of the place row and a gap of 10.
    if (auto content = contentView())
        content->setFrame({ content->frame().origin.x, 54, content->frame().size.width, content->frame().size.height });
    updateContent();
    // Freshness counts from here, when the screen loads, not from the moment the place was found.
    resetAntiCheatingTimer();
}

void QZComposeAttendancesViewController::viewDidAppear(bool animated)
{
    QZComposeBaseViewController::viewDidAppear(animated);
    if (auto toolbar = customInputAccessoryView())
        toolbar->setNeedsLayout();
    view()->setNeedsLayout();
    std::weak_ptr<QZComposeAttendancesViewController> weak = outdoorSelf();
    // The tip waits for two things: the screen must still exist and must not have begun to leave.
    // The flag is set in viewDidLoad alone, so once the screen has disappeared a later appearance
    // brings no tip.
    RunLoop::main().schedule(kReceiptTipDelay, [weak] {
        auto self = weak.lock();
        if (!self || !self->isShowPoptip_)
            return;
        auto toolbar = self->customInputAccessoryView();
        showOnceTip(kReceiptTip, kReceiptTipKey, toolbar ? toolbar->receiptBackgroundView() : nullptr);
    });
}

void QZComposeAttendancesViewController::viewWillDisappear(bool animated)
{
    isShowPoptip_ = false;
    QZComposeBaseViewController::viewWillDisappear(animated);
}

void QZComposeAttendancesViewController::requestOutdoorConfig()
{
    std::weak_ptr<QZComposeAttendancesViewController> weak = outdoorSelf();
    apiRequest(kOutdoorConfigApi, ApiRequestMethod::GET, Json::object(),
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto self = weak.lock();
            // On an error the setting keeps the value it had, and the composer stays usable.
            if (!self || message)
                return;
            self->accessToAlbum_ = outdoorRequiresCamera(data);
        });
}

void QZComposeAttendancesViewController::updateContent()
{
    if (poiTitleLabel_)
        poiTitleLabel_->setText(mapPOI_.poiTitle);
}

// Starts the 15 minutes anew. The old timer has to be cancelled first, or its callback would clear
// the new timer's id: with a place taken at 0 s and another at 600 s, the second would turn stale
// at 900 s instead of 1500 s.
void QZComposeAttendancesViewController::resetAntiCheatingTimer()
{
    if (antiCheatingTimer_)
        RunLoop::main().cancel(antiCheatingTimer_);
    std::weak_ptr<QZComposeAttendancesViewController> weak = outdoorSelf();
    antiCheatingTimer_ = RunLoop::main().schedule(kFreshnessSeconds, [weak] {
        // Zero is what isPlaceFresh reads as stale; it also keeps a timer that has already fired
        // from being cancelled later.
        if (auto self = weak.lock())
            self->antiCheatingTimer_ = 0;
    });
}

// Label and timer change together with the place, so a send after this uses the new place with a
// full period ahead of it.
void QZComposeAttendancesViewController::takeNewPlace(const MapCommonPOI& place)
{
    resetAntiCheatingTimer();
    mapPOI_ = place;
    updateContent();
}

void QZComposeAttendancesViewController::setReportTo(ContactList people)
{
    // The reviewers are laid out after the list is stored, so that the layout can work from the
    // new people.
    reportToContacts_ = std::move(people);
    layoutReviewer();
}

void QZComposeAttendancesViewController::layoutReviewer()
{
    QZComposeBaseViewController::layoutReviewer();
}

// Gives the message for the first thing missing, report-to people before title, or nullopt when
// both are there. A title of blanks counts as missing; the trimming serves this test, while
// buildSpecificJson passes on the text as typed.
std::optional<std::string> QZComposeAttendancesViewController::checkContent()
{
    if (reportToContacts_.empty())
        return std::string(kNoReportToMessage);
    const auto field = titleTextLabel();
    if (!field || outdoorTrimmed(field->text()).empty())
        return std::string(kNoTitleMessage);
    return std::nullopt;
}

// Reads the four receiver lists and the place at the moment of the call, so a place chosen again
// just before sending is the one that goes out.
void QZComposeAttendancesViewController::buildSpecificJson(Json& body)
{
    OutdoorReceivers receivers;
    receivers.reportToIds = outdoorContactIds(reportToContacts_);
    receivers.userScope = outdoorContactIds(userScopeContacts_);
    receivers.departmentIds = outdoorContactIds(departmentListContacts_);
    receivers.groupIds = outdoorContactIds(groupScopeContacts_);
    const auto field = titleTextLabel();
    addOutdoorBodyKeys(body, mapPOI_, field ? field->text() : std::string(), receivers, isReceiptRequired_);
    // The toolbar offers no vote.
    body.erase("vote");
}

// Ties each photo to the user's name and the place currently held. An image without a date is
// given 0.
Json QZComposeAttendancesViewController::extraFileMetaForMetaImage(const QRBMetaImage& image)
{
    return outdoorPhotoMeta(static_cast<int>(image.shotType()), QZUser::currentUser().fullname(),
                            image.date().value_or(0), mapPOI_);
}

// With a stale place nothing is sent, even after the user agrees to choose again: the new place
// makes the composer fresh, and the user has to tap send once more.
void QZComposeAttendancesViewController::tapOutdoorSend()
{
    if (isPlaceFresh()) {
        tapSend();
        return;
    }
    std::weak_ptr<QZComposeAttendancesViewController> weak = outdoorSelf();
    auto alert = AlertController::create("", kStaleMessage, AlertControllerStyle::Alert);
    alert->addAction(AlertAction::create("取消", AlertActionStyle::Cancel, nullptr));
    alert->addAction(AlertAction::create("确定", AlertActionStyle::Default, [weak](AlertAction&) {
        if (auto self = weak.lock())
            self->getNewMapLocation();
    }));
    presentViewController(alert, true);
}

void QZComposeAttendancesViewController::getNewMapLocation()
{
    std::weak_ptr<QZComposeAttendancesViewController> weak = outdoorSelf();
    auto picker = LocationMapViewController::create();
    // The picker reports through this block. If the user leaves it without choosing, the block
    // does not run and the place stays as stale or fresh as it was.
    picker->getLocationBlock = [weak](const MapCommonPOI& place) {
        if (auto self = weak.lock())
            self->takeNewPlace(place);
    };
    presentOnTop(NavigationController::create(picker));
}
