/*
 * Fills one punch-clock day from the service's dictionary and makes copies of it.
 * setSerializedDictionary hands the dictionary to the base class and then assigns each field of
 * its own, so a second call leaves no value of the earlier day behind.
 */
#include "work/attendances/QRBKaoqinCheckin.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringAdditions.h"

namespace {

// Milliseconds since 1970 (text or number) as whole seconds.
QRBKaoqinCheckin::Date dayDate(const Json& dict, const char* key)
{
    return qrb_date(jsonStringAtPath(dict, key));
}

} // namespace

void QRBKaoqinCheckin::setSerializedDictionary(const Json& dict)
{
    QRBModel::setSerializedDictionary(dict);
    startChecked_ = jsonIntegerAtPath(dict, "if_punched_start", 0) != 0;
    stopChecked_ = jsonIntegerAtPath(dict, "if_punched_stop", 0) != 0;
    // A missing key allows phone punching, unlike the punched flags above, which default to not
    // punched.
    allowPhone_ = jsonIntegerAtPath(dict, "allow_phone", 1) != 0;
    startBeginDate_ = dayDate(dict, "start_begin");
    startDate_ = dayDate(dict, "start");
    startEndDate_ = dayDate(dict, "start_end");
    stopBeginDate_ = dayDate(dict, "stop_begin");
    stopDate_ = dayDate(dict, "stop");
    stopEndDate_ = dayDate(dict, "stop_end");
    startCheckinDate_ = dayDate(dict, "start_punch");
    stopCheckinDate_ = dayDate(dict, "stop_punch");
    location_ = QRBKaoqinLocation::fromDict(dict);
    role_ = roleFromDict(dict);
}

std::shared_ptr<QRBKaoqinCheckin> QRBKaoqinCheckin::copy() const
{
    // The copy constructor shares the place's pointer, so the place is cloned next; otherwise a
    // change to it would show in both days.
    auto result = std::make_shared<QRBKaoqinCheckin>(*this);
    if (location_)
        result->location_ = std::make_shared<QRBKaoqinLocation>(*location_);
    return result;
}

unsigned QRBKaoqinCheckin::roleFromDict(const Json& dict)
{
    return jsonStringAtPath(dict, "role") == "admin" ? 1u : 0u;
}
