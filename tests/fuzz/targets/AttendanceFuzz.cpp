// What the attendance service and its web pages hand the app: a day of the
// punch clock with its place, read as the punch clock reads it, and a page's
// bridge address, read as the web-app container reads it; a field-work
// record's coordinate and list item, read as the detail and the list read them.
#include "FuzzTarget.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "work/attendances/OutdoorMapVendor.h"
#include "work/attendances/QRBKaoqinCheckin.h"
#include "work/attendances/QZAttendance.h"
#include "workbench/QRBH5WebViewController.h"

namespace {

void fuzzAttendance(std::string_view data)
{
    const Json value = dictionaryWithJsonString(data);
    if (auto day = QRBKaoqinCheckin::fromDict(value)) {
        auto copy = day->copy();
        fuzzCheck(copy->startBeginDate() == day->startBeginDate() && copy->stopEndDate() == day->stopEndDate(),
            "a copied day keeps its windows");
        const auto place = day->location();
        if (QRBKaoqinLocation::qrb_isValid(place))
            fuzzCheck(std::isfinite(place->allowedRadius()) && place->allowedRadius() >= 0,
                "a valid place has a usable radius");
        fuzzCheck(day->role() <= 1, "the role is 0 or 1");
    }

    const std::string url = std::string(QRBH5WebViewController::kBridgePrefix) + std::string(data);
    if (auto call = QRBH5WebViewController::decodeBridgeCall(url)) {
        const auto script = QRBH5WebViewController::callbackScript(call->callbackFunction, 1, std::string(data),
                                                                   call->functionName);
        fuzzCheck(!script || QRBH5WebViewController::isValidCallbackName(call->callbackFunction),
            "only a plain callback name is ever called");
        if (script)
            fuzzCheck(script->find('\n') == std::string::npos, "values reach the script escaped");
    }

    if (auto coordinate = parseCoordinateText(data)) {
        fuzzCheck(std::fabs(coordinate->latitude) <= 90 && std::fabs(coordinate->longitude) <= 180,
            "a read coordinate lies on the globe");
        auto again = parseCoordinateText(coordinateText(*coordinate));
        fuzzCheck(again && std::fabs(again->latitude - coordinate->latitude) < 1e-6
                && std::fabs(again->longitude - coordinate->longitude) < 1e-6,
            "a written coordinate reads back");
    }
    QZAttendance record(value);
    fuzzCheck(record.createdByUser() != nullptr, "a record always has an author");
}

[[maybe_unused]] const bool registeredAttendance = registerFuzzTarget("attendance", fuzzAttendance);

} // namespace
