/*
 * Shows one outdoor sign-in record with a customer row added to the base's detail screen.
 * requestAll asks for the record and its comments; onRequestInfo copies the title and signed place
 * into members, refreshes the row and then passes the same JSON to the base. openLocation later
 * works from those members alone, so it depends on a reply having been read first.
 */
#include "work/attendances/OutDoorDetailVC.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "work/attendances/OutdoorMapVendor.h"
#include "work/attendances/OutdoorRequests.h"
#include "work/attendances/SignLocationViewers.h"

// The id is set before the screen is handed out, because requestAll reads it while the base's view
// loads.
std::shared_ptr<OutDoorDetailVC> OutDoorDetailVC::create(const std::string& signinId)
{
    auto detail = std::shared_ptr<OutDoorDetailVC>(new OutDoorDetailVC());
    detail->setSigninId(signinId);
    return detail;
}

OutDoorDetailVC::OutDoorDetailVC()
{
    setDeleteApi(kOutdoorPostApi);
    setTitleForType("外勤");
    setNeedTreasure(true);
    setObjectType(kOutdoorObjectType);
    // Made before the view loads: the stored copy of the record can arrive
    // while the base's view is loading.
    customerRow_ = std::make_shared<platform::View>(platform::Rect(kCustomerLeft, 0, kCustomerWidth, kCustomerRowHeight));
    customerRow_->setAccessibilityIdentifier("OutDoorDetail.customer");
    customerLabel_ = std::make_shared<platform::Label>(platform::Rect(0, 0, kCustomerWidth, kCustomerRowHeight));
    customerLabel_->setFont(platform::Font::systemFont(14));
    customerLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    customerLabel_->setNumberOfLines(0);
    customerCaption_ = std::make_shared<platform::Label>(platform::Rect(0, 0, 60, 18));
    customerCaption_->setFont(platform::Font::systemFont(14));
    customerCaption_->setTextColor(platform::Color::rgb(153, 153, 153));
    customerCaption_->setText(kCustomerCaption);
    customerRow_->addSubview(customerLabel_);
    customerRow_->addSubview(customerCaption_);
    // No title is known yet, so this gives the row its blank text and default height.
    updateCustomerRow();
}

// shared_from_this needs a shared_ptr that already owns the object, so this cannot be used in the
// constructor.
std::shared_ptr<OutDoorDetailVC> OutDoorDetailVC::outdoorSelf()
{
    return std::static_pointer_cast<OutDoorDetailVC>(shared_from_this());
}

void OutDoorDetailVC::setSigninId(std::string id)
{
    signinId_ = std::move(id);
    // Passes the member, as the parameter has just been moved from. Both copies of the id have to
    // change together.
    setObjectId(signinId_);
}

void OutDoorDetailVC::viewDidLoad()
{
    QZWorkStatusDetailViewController::viewDidLoad();
    setObjectType(kOutdoorObjectType);
    setTitle(kTitle);
    setNoCommentText(kNoCommentText);
    setScopeCaption("抄送");
}

// The caption lies over the label's top left corner, and the indent before the title keeps the
// first line clear of it. A title measured at 34 high gives a row of 37; the measure is capped at
// 5000. Without a title the label holds a single space at the default height.
void OutDoorDetailVC::updateCustomerRow()
{
    const bool named = !outdoorTitle_.empty();
    customerCaption_->setHidden(!named);
    customerLabel_->setText(named ? std::string(kCustomerIndent) + outdoorTitle_ : std::string(" "));
    double height = kCustomerRowHeight;
    if (named)
        height = std::min(customerLabel_->sizeThatFits({ kCustomerWidth, 5000 }).height, 5000.0) + 3;
    customerLabel_->setFrame({ 0, 0, kCustomerWidth, height });
    auto frame = customerRow_->frame();
    frame.size.height = height;
    customerRow_->setFrame(frame);
}

void OutDoorDetailVC::loadDetailHeader()
{
    // The base builds its header while reportTitle_ is empty, so it finds no headline there; the
    // text is put back straight afterwards.
    std::string headline = std::exchange(reportTitle_, std::string());
    QZWorkStatusDetailViewController::loadDetailHeader();
    reportTitle_ = std::move(headline);
    addDetailRow(customerRow_);
}

void OutDoorDetailVC::requestAll()
{
    // The base asks while its view loads, before this screen's own load.
    setObjectType(kOutdoorObjectType);
    // The weak pointer lets the screen go away while the request is running; a reply that comes
    // later then does nothing.
    std::weak_ptr<OutDoorDetailVC> weak = outdoorSelf();
    // The loader puts the id, encoded, after the path.
    requestWorkStatusDetail(signinId_, kOutdoorPostApi, [weak](const Json& detail) {
        if (auto self = weak.lock())
            self->onRequestInfo(detail);
    });
    if (!signinId_.empty())
        requestWorkStatusComment(signinId_, kReportCommentsApi);
}

void OutDoorDetailVC::onRequestInfo(const Json& detail)
{
    // A reply that is not an object leaves the record read earlier as it was.
    if (!detail.is_object())
        return;
    const SignedPlace place = readSignedPlace(detail);
    poiTitle_ = place.poiTitle;
    poiAddress_ = place.poiAddress;
    auto title = detail.find("title");
    // The type is checked first because get<std::string> throws on a null or a number. Such a
    // title counts as empty and blanks the row.
    outdoorTitle_ = title != detail.end() && title->is_string() ? title->get<std::string>() : std::string();
    updateCustomerRow();
    // A reply without a place leaves the old latitude and longitude in their members, so this flag
    // has to be tested before they are used.
    hasLocation_ = place.coordinate.has_value();
    if (place.coordinate) {
        latitude_ = place.coordinate->latitude;
        longitude_ = place.coordinate->longitude;
    }
    // Without a readable place the place row opens no map at all, rather
    // than one at a made-up point.
    setMapservicevendor(hasLocation_ ? place.mapServiceVendor : 0);
    // Comes last so that the row, place and vendor already match this reply when the base handles
    // it.
    onRequestDetail(detail);
}

void OutDoorDetailVC::openLocation()
{
    if (!hasLocation_)
        return;
    openSignLocationViewer(static_cast<int>(mapservicevendor()), location(), poiTitle_, poiAddress_,
                           navigationController());
}
