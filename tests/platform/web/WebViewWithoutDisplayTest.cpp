// The engine on, but no display to draw on: web views stay blank, the log
// says why once, and nothing crashes. Checked in a child process of this
// program started with no display, as the engine is loaded once per process.
#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/WebView.h"
#include "platform/ui/web/WebEngineLoader.h"
#include "support/TestHome.h"

#include <cairo.h>

#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

using namespace platform;

namespace {

constexpr const char* kChildMark = "QUORBEL_WEB_TEST_WITHOUT_DISPLAY";

bool drawnBlank(const View& view)
{
    auto image = ViewRenderer::render(view);
    if (!image)
        return false;
    cairo_surface_t* s = image->cairoSurface();
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
            if ((row[x] & 0xffffff) != 0xffffff)
                return false;
    }
    return true;
}

// Whether a library of that name is mapped into this process.
bool mapped(const std::string& library)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(library) != std::string::npos)
            return true;
    return false;
}

void checkWithoutDisplay()
{
    // A process that shows no page maps none of the engine's libraries.
    for (const char* library : { "libwebkit2gtk", "libgtk-3", "libquorbel_webengine" })
        EXPECT_FALSE(mapped(library)) << library;
    testsupport::TempHome home;
    Log::Capture log;
    web::setEngineEnabled(true);
    std::vector<std::shared_ptr<WebView>> views;
    for (int i = 0; i < 2; ++i) {
        auto view = std::make_shared<WebView>(Rect(0, 0, 200, 120));
        view->loadHTMLString("<html><body><h1>看不见</h1></body></html>");
        views.push_back(view);
    }
    testsupport::runUntil([] { return false; }, 0.2);
    int warnings = 0;
    for (const auto& e : log.entries())
        warnings += e.category == "WebView" && e.message.find("no display") != std::string::npos;
    EXPECT_EQ(warnings, 1) << log.text();
    for (const auto& view : views) {
        EXPECT_FALSE(view->usesEngine());
        EXPECT_TRUE(drawnBlank(*view));
        EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("1 + 1"), "");
    }
    EXPECT_FALSE(mapped("libwebkit2gtk"));
    web::setEngineEnabled(false);
}

} // namespace

TEST(WebViewWithoutADisplay, StaysBlankSaysSoOnceAndNeverCrashes)
{
    if (std::getenv(kChildMark)) {
        checkWithoutDisplay();
        return;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 && entry.rfind("LSAN_OPTIONS=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back(std::string(kChildMark) + "=1");
    // The child loads no engine: its leak check reads thread-local storage
    // as usual.
    const char* leakOptions = std::getenv("LSAN_OPTIONS");
    env.push_back(std::string("LSAN_OPTIONS=") + (leakOptions ? std::string(leakOptions) + ":" : std::string()) + "use_tls=1");
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=WebViewWithoutADisplay.*";
    char* argv[] = { self.data(), filter.data(), nullptr };
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the program without a display ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "its checks failed (output above)";
}
