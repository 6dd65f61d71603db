#pragma once
// Web views with the real engine, on the suite's display (the one DISPLAY
// names, else an Xvfb of our own). The engine's web process starts once per
// test program and serves every case, so the suite keeps one home for it.
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/WKWebView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "platform/ui/web/WebEngineLoader.h"
#include "support/TestHome.h"
#include "support/VirtualDisplay.h"

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

class WebEngineFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        display() = testsupport::ensureDisplay();
        if (!suiteHome())
            suiteHome() = std::make_unique<testsupport::TempHome>();
        platform::Sandbox::setHome(suiteHome()->path());
        platform::web::setEngineEnabled(true);
    }
    static void TearDownTestSuite() { platform::web::setEngineEnabled(false); }

    void SetUp() override
    {
        if (display().empty())
            GTEST_SKIP() << "no display and no Xvfb to start (scripts/setup installs it)";
        platform::Sandbox::setHome(suiteHome()->path());
        ASSERT_NE(platform::web::sharedEngine(), nullptr) << "the web engine did not start";
        window->makeKeyAndVisible();
    }

    // A screen holding one web view the size of the window.
    template <typename View = platform::WebView>
    std::shared_ptr<View> showWebView()
    {
        auto controller = std::make_shared<platform::ViewController>();
        auto view = std::make_shared<View>(window->bounds());
        controller->setView(view);
        window->setRootViewController(controller);
        driver.settle();
        return view;
    }

    // Waits for the page to finish loading and be drawn at least once since.
    static bool waitForPage(platform::WebView& view, double seconds = 20)
    {
        return testsupport::runUntil([&] { return !view.isLoading() && view.pageImage() != nullptr; }, testsupport::scaled(seconds));
    }

    // Pixels of the view drawn as it appears that are clearly not white.
    static int inkedPixels(const platform::View& view)
    {
        auto image = platform::ViewRenderer::render(view);
        if (!image)
            return -1;
        cairo_surface_t* s = image->cairoSurface();
        cairo_surface_flush(s);
        const int w = cairo_image_surface_get_width(s);
        const int h = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        int inked = 0;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = row[x];
                const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
                if (r + g + b < 3 * 160)
                    ++inked;
            }
        }
        return inked;
    }

    static std::string& display()
    {
        static std::string name;
        return name;
    }
    static std::unique_ptr<testsupport::TempHome>& suiteHome()
    {
        static std::unique_ptr<testsupport::TempHome> home;
        return home;
    }

    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
};
