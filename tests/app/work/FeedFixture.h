#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/customViews/AlertBox.h"
#include "app/ScreenFixture.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"

// The work feed's tests: u1 张三 signed in to org1 with an open Common store,
// the fake service standing for the server, the main loop on the virtual
// clock, and a key window whose navigation stack starts at an empty screen.
// Requests are read back from the service's record by path.
class FeedFixture : public apptest::ScreenFixture {
protected:
    void SetUp() override
    {
        ServerEnvironment::instance().setEnviroment(0);
        signIn("u1", "org1");
        showScreens();
    }

    static testsupport::FakeRestReply failure(const char* status, const char* message)
    {
        return testsupport::FakeRestReply::json({ { "status", status }, { "message", message } });
    }
};
