#pragma once
#include <string>

namespace platform {

// The process's default time zone, held by ICU (icu::TimeZone's default), so
// that every date formatter and calendar of the process follows one setting.
// At start it is the zone in TZ, else the one ICU detects from the system.
class TimeZone {
public:
    // The Olson name of the default zone ("Asia/Shanghai").
    static std::string defaultName();
    // Makes the named zone the default. An unknown name changes nothing and
    // gives false.
    static bool setDefault(const std::string& name);
    // The zone of the machine (TZ, else the system's setting).
    static std::string systemName();
    // Makes the machine's zone the default again.
    static void resetDefault();
    // Offset of the default zone from GMT in seconds at the given moment
    // (seconds since 1970).
    static int secondsFromGMT(double atSeconds);
};

} // namespace platform
