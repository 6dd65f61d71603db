/*
 * Turns the console's "locate" argument into calls on the shared LocationServices. The fixed words
 * are tried first; what is left is parsed as numbers and checked in full before the position is
 * set, so a rejected line changes nothing.
 */
#include "platform/devices/LocateCommand.h"

#include <cmath>
#include <sstream>
#include <string>

#include "platform/devices/LocationServices.h"
#include "platform/ui/testing/ConsoleDriver.h"

namespace platform {

void registerLocateCommand()
{
    testing::ConsoleDriver::addCommand("locate", [](const std::string& argument, std::string& error) {
        if (argument == "off") {
            LocationServices::shared().turnOff();
            return true;
        }
        if (argument == "hold" || argument == "release") {
            LocationServices::shared().setHeld(argument == "hold");
            return true;
        }
        if (argument == "denied" || argument == "allowed") {
            LocationServices::shared().setAuthorizationStatus(argument == "denied"
                    ? CLAuthorizationStatus::Denied : CLAuthorizationStatus::AuthorizedWhenInUse);
            return true;
        }
        std::istringstream in(argument);
        double latitude = NAN;
        double longitude = NAN;
        double accuracy = 5;
        in >> latitude >> longitude;
        // The accuracy is read only if text follows the longitude. "39.9 116.4" reaches the end at
        // 116.4 and keeps the default of 5.
        if (!in.fail() && !in.eof())
            in >> accuracy;
        std::string rest;
        // A further word after the numbers makes the line untidy: "39.9 116.4 10 x" leaves "x" in
        // rest and is refused.
        const bool tidy = !in.fail() && !(in >> rest);
        if (!tidy || !CLLocationCoordinate2DIsValid({ latitude, longitude }) || !std::isfinite(accuracy)) {
            error = "locate takes LAT LON [ACCURACY] in degrees and metres, off, hold, release, denied or allowed";
            return false;
        }
        LocationServices::shared().setPosition(latitude, longitude, accuracy);
        return true;
    });
}

} // namespace platform
