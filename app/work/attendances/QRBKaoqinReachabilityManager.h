#pragma once

// The device facts that travel with every punch, as one set of bits.
class QRBKaoqinReachabilityManager {
public:
    enum : unsigned {
        kWiFi = 1,
        kReachableViaWiFi = 2,
        kCellular = 4,
        kLocationAuthorized = 8,
        kLocationServicesOn = 16,
    };

    // Bits 1, 2 and 4: "awdl0" up with more than one address entry or the
    // network reachable via Wi-Fi; reachable via Wi-Fi; "pdp_ip0" up with
    // more than one address entry.
    static unsigned wifiAndCellularRechability();
    // Bits 8 and 16: authorised always or when in use; services on.
    static unsigned gpsRechability();
    static unsigned currentReachability() { return wifiAndCellularRechability() | gpsRechability(); }
};
