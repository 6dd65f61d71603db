#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "demo/DemoSignedInTest.h"
#include "platform/foundation/Reachability.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "platform/ui/web/WebEngineLoader.h"
#include "support/VirtualDisplay.h"

namespace demoweb {

// The real web engine on a display (Xvfb when none is set) around a demo
// test: `Base` starts the demo world (and may sign in). A subclass adds its
// own after this SetUp, returning when it skipped or failed.
template <class Base>
class WebPageTest : public Base {
protected:
    void SetUp() override
    {
        if (testsupport::ensureDisplay().empty())
            GTEST_SKIP() << "no display and no Xvfb to start (scripts/setup installs it)";
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        ASSERT_NO_FATAL_FAILURE(Base::SetUp());
        platform::web::setEngineEnabled(true);
        ASSERT_NE(platform::web::sharedEngine(), nullptr) << "the web engine did not start";
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // The page goes before the engine does.
        window->setRootViewController(std::make_shared<platform::ViewController>());
        driver.settle();
        platform::web::setEngineEnabled(false);
        Base::TearDown();
    }

    // The middle of a page element, in the window.
    platform::Point centreOf(platform::WebView& page, const std::string& id)
    {
        const std::string box = page.stringByEvaluatingJavaScriptFromString(
            "(function(){var r=document.getElementById('" + id
            + "').getBoundingClientRect();return JSON.stringify([r.left+r.width/2,r.top+r.height/2]);})()");
        auto at = Json::parse(box, nullptr, false);
        EXPECT_TRUE(at.is_array()) << id << ": " << box;
        if (!at.is_array())
            return {};
        return page.convertPointToWindow({ at[0].get<double>(), at[1].get<double>() });
    }

    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
};

// The demo world as the repository seeds it, nobody signed in.
class DemoWorldTest : public apptest::AppTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(demotest::startRepositoryWorld(world, service, console)); }
    void TearDown() override { platform::Reachability::shared().setOverride(std::nullopt); }

    std::unique_ptr<DemoWorld> world;
    std::ostringstream console;
    std::unique_ptr<DemoService> service;
};

using DemoWebPageTest = WebPageTest<DemoWorldTest>;
using SignedInWebPageTest = WebPageTest<demotest::SignedInDemoTest>;

} // namespace demoweb
