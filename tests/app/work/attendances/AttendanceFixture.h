#pragma once
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZClient.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "platform/devices/LocationServices.h"
#include "platform/foundation/DeviceClock.h"
#include "platform/foundation/Reachability.h"
#include "support/AttendanceService.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "work/attendances/LocationConvert.h"
#include "work/attendances/QRBCoordinate2D.h"
#include "work/attendances/QRBKaoqinManager.h"

// A position the test moves by hand, in the datum of its source code.
struct AttendanceTestSource : QRBKaoqinLocationSource {
    platform::CLLocationCoordinate2D coordinate = platform::kCLLocationCoordinate2DInvalid;
    int type = LocationSourceBaidu;
    platform::CLLocationCoordinate2D currentLocation() const override { return coordinate; }
    int currentMapType() const override { return type; }
};

// The user signed in with token "T1" against a fake service that plays the
// attendance service, a virtual clock, a device with location services on
// and authorised, and a manager whose source stands at the office.
class AttendanceFixture : public apptest::AppTest {
protected:
    // The office in BD-09, as the service gives it.
    static constexpr double kOfficeLat = 39.915;
    static constexpr double kOfficeLon = 116.404;

    void SetUp() override
    {
        useFakeServer(service);
        QZClient::instance().setAccessToken("T1");
        platform::LocationServices::shared().resetForTesting();
        platform::DeviceClock::setDateOffsetForTesting(0);
        source->coordinate = { kOfficeLat, kOfficeLon };
        source->type = LocationSourceBaidu;
        manager = QRBKaoqinManager::managerWithLocationSource(source);
    }
    void TearDown() override
    {
        QZClient::instance().setAccessToken("");
        platform::LocationServices::shared().resetForTesting();
        platform::DeviceClock::setDateOffsetForTesting(0);
        platform::Reachability::shared().setInterfaceNamesOverride(std::nullopt);
    }

    // A day whose punch-in window opened `sinceOpened` seconds ago (server
    // time), at the office with a 300 m radius.
    Json dayOpenedAgo(double sinceOpened, double radius = 300) const
    {
        return testsupport::AttendanceService::dayAt(attendance.serverNow() - sinceOpened, kOfficeLat, kOfficeLon,
                                                     radius);
    }

    struct Punch {
        bool done = false;
        std::shared_ptr<QRBKaoqinCheckin> day;
        std::optional<std::string> message;
        std::optional<std::string> status;
    };
    Punch punch()
    {
        auto result = std::make_shared<Punch>();
        manager->checkinForCheckIn(manager->checkinList(), [result](const std::shared_ptr<QRBKaoqinCheckin>& day,
                                                               const std::optional<std::string>& message,
                                                               const std::optional<std::string>& status) {
            *result = { true, day, message, status };
        });
        EXPECT_TRUE(testsupport::runUntil([&] { return result->done; }));
        return *result;
    }
    struct Load {
        bool done = false;
        std::optional<std::string> message;
        std::optional<std::string> status;
    };
    Load load()
    {
        auto result = std::make_shared<Load>();
        manager->requestCurrentCheckinThenDo([result](const std::shared_ptr<QRBKaoqinCheckin>&,
                                                 const std::shared_ptr<QRBKaoqinLocation>&,
                                                 const std::optional<std::string>& message,
                                                 const std::optional<std::string>& status) {
            *result = { true, message, status };
        });
        EXPECT_TRUE(testsupport::runUntil([&] { return result->done; }));
        return *result;
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    testsupport::AttendanceService attendance { service };
    std::shared_ptr<AttendanceTestSource> source = std::make_shared<AttendanceTestSource>();
    std::shared_ptr<QRBKaoqinManager> manager;
};
