/*
 * Fills the screen registry so that the attendance screens can be opened by name. The argument
 * type of each factory says what the opener has to pass: nothing for the first three screens, a
 * record id for the two detail screens, and a JSON place for the map viewers. A factory creates
 * its screen when it is called, not while it is being registered. The starting places are a
 * separate step that registration does not run.
 */
#include "work/attendances/AttendanceScreens.h"

#include <variant>

#include <nlohmann/json.hpp>

#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/devices/LocateCommand.h"
#include "platform/kits/StartingPlaces.h"
#include "work/attendances/AttendanceDetailViewController.h"
#include "work/attendances/LocationMapViewController.h"
#include "work/attendances/OutDoorDetailVC.h"
#include "work/attendances/QRBKaoqinViewController.h"
#include "work/attendances/QZMyAttendanceViewController.h"
#include "work/attendances/SignLocationViewers.h"

void registerAttendanceScreens()
{
    ScreenFactoryRegistry::registerFactory<std::monostate>("QRBKaoqinViewController",
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return QRBKaoqinViewController::create();
        });
    ScreenFactoryRegistry::registerFactory<std::monostate>("QZMyAttendanceViewController",
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return QZMyAttendanceViewController::create();
        });
    // "外勤签到" of the compose menu and the workbench's drawer: the place
    // picker that starts an outdoor check-in.
    ScreenFactoryRegistry::registerFactory<std::monostate>("LocationMapViewController",
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return LocationMapViewController::create();
        });
    // The object-type router and the field-work list open a record by its id.
    ScreenFactoryRegistry::registerFactory<std::string>(QZMyAttendanceViewController::kDetailScreen,
        [](const std::string& id) -> std::shared_ptr<platform::ViewController> { return OutDoorDetailVC::create(id); });
    ScreenFactoryRegistry::registerFactory<std::string>("AttendanceDetailViewController",
        [](const std::string& id) -> std::shared_ptr<platform::ViewController> {
            return AttendanceDetailViewController::create(id);
        });
    // The work details open a recorded place on its vendor's map.
    struct Viewer {
        const char* name;
        int vendor;
    };
    // One factory per map vendor, so opening "ViewGaodeViewController" reaches the shared viewer
    // function with vendor 2.
    for (const auto& viewer : { Viewer { "ViewGeoViewController", 1 }, Viewer { "ViewGaodeViewController", 2 },
                                Viewer { "ViewMKMapViewController", 3 } }) {
        // The factory runs long after this loop, when the list behind the viewer reference is
        // gone; it therefore captures a copy of the number.
        const int vendor = viewer.vendor;
        ScreenFactoryRegistry::registerFactory<Json>(viewer.name,
            [vendor](const Json& place) -> std::shared_ptr<platform::ViewController> {
                // A missing key falls back to 0 or empty text. A key holding another type, or a
                // place that is no JSON object, makes value() throw, so openers must pass numbers
                // for the coordinate.
                const platform::CLLocationCoordinate2D at { place.value("latitude", 0.0), place.value("longitude", 0.0) };
                return openSignLocationViewer(vendor, at, place.value("poiTitle", std::string()),
                                              place.value("poiAddress", std::string()), nullptr);
            });
    }
    platform::registerLocateCommand();
}

void addAttendanceStartingPlaces()
{
    platform::addStartingPlaces();
}
