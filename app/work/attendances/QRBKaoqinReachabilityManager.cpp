/*
 * Gathers Wi-Fi, cellular and location facts into one unsigned value; the two groups use separate
 * bits, so the header can join them with a plain OR.
 */
#include "work/attendances/QRBKaoqinReachabilityManager.h"

#include <algorithm>

#include "platform/devices/CLLocationManager.h"
#include "platform/foundation/Reachability.h"

unsigned QRBKaoqinReachabilityManager::wifiAndCellularRechability()
{
    const auto& reachability = platform::Reachability::shared();
    const auto names = reachability.upInterfaceNames();
    const auto awdl = std::count(names.begin(), names.end(), "awdl0");
    const auto cellular = std::count(names.begin(), names.end(), "pdp_ip0");
    unsigned bits = 0;
    if (reachability.isReachableViaWiFi())
        bits |= kWiFi | kReachableViaWiFi;
    // An interface can appear in the names more than once. Two "awdl0" entries without Wi-Fi
    // reachability set bit 1 alone, while reachability sets 1 and 2 (3 together) whatever the
    // count.
    if (awdl > 1)
        bits |= kWiFi;
    if (cellular > 1)
        bits |= kCellular;
    return bits;
}

unsigned QRBKaoqinReachabilityManager::gpsRechability()
{
    unsigned bits = 0;
    const auto status = platform::CLLocationManager::authorizationStatus();
    if (status == platform::CLAuthorizationStatus::AuthorizedAlways
        || status == platform::CLAuthorizationStatus::AuthorizedWhenInUse)
        bits |= kLocationAuthorized;
    if (platform::CLLocationManager::locationServicesEnabled())
        bits |= kLocationServicesOn;
    return bits;
}
