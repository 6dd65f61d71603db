// The engine where it cannot run as it should: with no display to draw on
// web views stay blank, and without its sandbox pages still show; either
// way the log says why once and nothing crashes. Checked in child processes
// of this program, as the engine is loaded once per process.
#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/WebView.h"
#include "platform/ui/web/WebEngineLoader.h"
#include "support/TestHome.h"
#include "support/VirtualDisplay.h"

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
    auto warnings = [&] {
        int n = 0;
        for (const auto& e : log.entries())
            n += e.category == "WebView" && e.message.find("no display") != std::string::npos;
        return n;
    };
    EXPECT_TRUE(testsupport::runUntil([&] { return warnings() > 0; })) << log.text();
    // Once, however many views: a second would come with the second view.
    testsupport::runUntil([] { return false; }, 0.2);
    EXPECT_EQ(warnings(), 1) << log.text();
    for (const auto& view : views) {
        EXPECT_FALSE(view->usesEngine());
        EXPECT_TRUE(drawnBlank(*view));
        EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("1 + 1"), "");
    }
    EXPECT_FALSE(mapped("libwebkit2gtk"));
    web::setEngineEnabled(false);
}

// The sandbox cannot start (here: no bubblewrap on the path): the log says
// so once, and pages still show, in a web process without it.
void checkWithoutSandbox()
{
    testsupport::TempHome home;
    Log::Capture log;
    web::setEngineEnabled(true);
    auto view = std::make_shared<WebView>(Rect(0, 0, 200, 120));
    view->loadHTMLString("<html><head><title>无沙盒</title></head><body><h1>页面</h1></body></html>");
    ASSERT_TRUE(testsupport::runUntil([&] { return !view->isLoading() && view->pageImage() != nullptr; }, testsupport::scaled(20)));
    EXPECT_EQ(view->title(), "无沙盒");
    int warnings = 0;
    for (const auto& e : log.entries())
        warnings += e.category == "WebView" && e.message.find("sandbox") != std::string::npos;
    EXPECT_EQ(warnings, 1) << log.text();
    view.reset();
    web::setEngineEnabled(false);
}

// Runs this program's test of that name again in a child process, with the
// environment changed; its exit status, -1 when a signal ended it.
int runInChild(const std::string& test, const std::vector<std::string>& dropped, const std::vector<std::string>& added)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool drop = false;
        for (const auto& prefix : dropped)
            drop = drop || entry.rfind(prefix + "=", 0) == 0;
        if (!drop)
            env.push_back(entry);
    }
    env.push_back(std::string(kChildMark) + "=1");
    env.insert(env.end(), added.begin(), added.end());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + test;
    char* argv[] = { self.data(), filter.data(), nullptr };
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -2;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST(WebViewWithoutADisplay, StaysBlankSaysSoOnceAndNeverCrashes)
{
    if (std::getenv(kChildMark)) {
        checkWithoutDisplay();
        return;
    }
    // The child loads no engine: its leak check reads thread-local storage
    // as usual.
    const char* leakOptions = std::getenv("LSAN_OPTIONS");
    const std::string leakCheck = std::string("LSAN_OPTIONS=") + (leakOptions ? std::string(leakOptions) + ":" : std::string()) + "use_tls=1";
    EXPECT_EQ(runInChild("WebViewWithoutADisplay.*", { "DISPLAY", "WAYLAND_DISPLAY", "LSAN_OPTIONS" }, { leakCheck }), 0)
        << "its checks failed (output above)";
}

TEST(WebViewWithoutItsSandbox, SaysSoOnceAndStillShowsPages)
{
    if (std::getenv(kChildMark)) {
        checkWithoutSandbox();
        return;
    }
    if (testsupport::ensureDisplay().empty())
        GTEST_SKIP() << "no display and no Xvfb to start (scripts/setup installs it)";
    EXPECT_EQ(runInChild("WebViewWithoutItsSandbox.*", { "PATH" }, { "PATH=/nonexistent" }), 0) << "its checks failed (output above)";
}
