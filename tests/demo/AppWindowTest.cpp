// QuorbelApp in a window, end to end: on a virtual X display that the test
// starts itself (Xvfb, on a free display number, at a high density), against
// the demo service. A click made with xdotool reaches the app as a tap, and
// the window, read back with xwd, shows what the app's own screenshot of the
// same screen shows.
#include <gtest/gtest.h>

#include "DemoTestAccount.h"
#include "platform/graphics/Image.h"
#include "support/TestHome.h"

#include <cairo.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kWindowTestApp = QUORBEL_BUILD_DIR "/app/QuorbelApp";
constexpr const char* kWindowTestService = QUORBEL_BUILD_DIR "/tools/demo-service/quorbel-demo-service";

std::optional<std::string> programOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

// Waits for the condition in short steps; false when the time runs out. The
// limit is what an idle machine needs, stretched on a loaded one.
bool waitFor(const std::function<bool()>& condition, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::scaled(seconds));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A program of the test's own, ended (killed) with the test.
struct Child {
    // Standard input from a pipe the test writes; standard output to a pipe
    // the test reads, or to a file; `keep` is a descriptor passed on as 3.
    Child(std::vector<std::string> args, std::vector<std::string> extraEnv, const std::string& outFile = {}, int keep = -1)
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        // A variable given here takes the place of the inherited one.
        for (const auto& extra : extraEnv) {
            const std::string name = extra.substr(0, extra.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        if (outFile.empty())
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!outFile.empty())
            posix_spawn_file_actions_addopen(&actions, 2, (outFile + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Above 3 first: dup2 onto itself would leave it closing on exec.
        int passed = keep >= 0 ? ::fcntl(keep, F_DUPFD_CLOEXEC, 10) : -1;
        if (passed >= 0)
            posix_spawn_file_actions_adddup2(&actions, passed, 3);
        if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (passed >= 0)
            ::close(passed);
        ::close(in[0]);
        ::close(out[1]);
        input = in[1];
        output = out[0];
    }
    ~Child()
    {
        if (input >= 0)
            ::close(input);
        if (output >= 0)
            ::close(output);
        if (pid > 0) {
            // Asked first, so that the display server takes its lock file
            // and socket away.
            ::kill(pid, SIGTERM);
            if (wait(10) == -1) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }

    // A line of its output, or "" when none came in time.
    std::string readLine(double seconds)
    {
        seconds = testsupport::scaled(seconds);
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd watch { output, POLLIN, 0 };
            if (::poll(&watch, 1, 100) <= 0)
                continue;
            char c = 0;
            if (::read(output, &c, 1) != 1)
                return {};
            if (c == '\n')
                return line;
            line += c;
        }
        return {};
    }

    void send(const std::string& text) { ASSERT_EQ(::write(input, text.data(), text.size()), ssize_t(text.size())); }

    // Its exit status once it ended, or -1 after the time.
    int wait(double seconds)
    {
        int status = -1;
        if (!waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, seconds))
            return -1;
        pid = -1;
        return status;
    }

    pid_t pid = -1;
    int input = -1;
    int output = -1;
};

// Runs a shell command on the display; its standard output.
std::string onDisplay(const std::string& display, const std::string& command, int* status = nullptr)
{
    std::string full = "DISPLAY=" + display + " " + command;
    std::FILE* p = ::popen(full.c_str(), "r");
    if (!p)
        return {};
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
        out.append(buffer, n);
    int s = ::pclose(p);
    if (status)
        *status = s;
    return out;
}

// The shown rectangle, in window points, of the first view in the dump that
// shows `text` and is not transparent: the frames of its ancestors (the
// lines above it with less indentation) added up.
std::optional<std::pair<double, double>> centreOfText(const std::string& dump, const std::string& text)
{
    static const std::regex frame(R"(^( *)\S+ frame=\((-?[\d.]+) (-?[\d.]+); ([\d.]+) ([\d.]+)\))");
    std::vector<std::pair<double, double>> origins;  // by depth
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, frame))
            continue;
        std::size_t depth = m[1].length() / 2;
        double x = std::stod(m[2]), y = std::stod(m[3]);
        origins.resize(depth);
        if (depth > 0) {
            x += origins[depth - 1].first;
            y += origins[depth - 1].second;
        }
        origins.emplace_back(x, y);
        if (line.find("text=\"" + text + "\"") != std::string::npos && line.find("alpha=0") == std::string::npos
            && line.find(" hidden") == std::string::npos)
            return std::make_pair(x + std::stod(m[4]) / 2, y + std::stod(m[5]) / 2);
    }
    return std::nullopt;
}

// A window read back with xwd: rows of 0xRRGGBB.
struct WindowPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;
};

std::optional<WindowPixels> readXwd(const std::string& bytes)
{
    auto card = [&](std::size_t i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i * 4;
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    };
    if (bytes.size() < 100)
        return std::nullopt;
    const std::uint32_t headerSize = card(0), width = card(4), height = card(5), byteOrder = card(7);
    const std::uint32_t bitsPerPixel = card(11), bytesPerLine = card(12), colours = card(19);
    const std::uint32_t masks[3] = { card(14), card(15), card(16) };
    const std::size_t start = std::size_t(headerSize) + std::size_t(colours) * 12;
    if (bitsPerPixel != 32 || start + std::size_t(bytesPerLine) * height > bytes.size() || width * 4 > bytesPerLine)
        return std::nullopt;
    WindowPixels out { int(width), int(height), {} };
    out.rgb.reserve(std::size_t(width) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(bytes.data()) + start + std::size_t(y) * bytesPerLine;
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = row + x * 4;
            std::uint32_t v = byteOrder == 0 ? (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0])
                                             : (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]);
            std::uint32_t rgb = 0;
            for (int c = 0; c < 3; ++c) {
                std::uint32_t mask = masks[c];
                if (!mask)
                    continue;
                int shift = __builtin_ctz(mask);
                rgb |= (((v & mask) >> shift) & 0xff) << (16 - 8 * c);
            }
            out.rgb.push_back(rgb);
        }
    }
    return out;
}

// Pixels of the window that differ from the screenshot by more than two
// levels in a channel; the screenshot's transparency shows as the black
// behind the window. -1 when the sizes differ or the file is unreadable.
long differingPixels(const WindowPixels& window, const std::string& pngPath)
{
    auto image = platform::Image::fromFile(pngPath);
    if (!image || image->pixelWidth() != window.width || image->pixelHeight() != window.height)
        return -1;
    cairo_surface_t* s = image->cairoSurface();
    cairo_surface_flush(s);
    const auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    long differing = 0;
    for (int y = 0; y < window.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < window.width; ++x) {
            std::uint32_t a = row[x], b = window.rgb[std::size_t(y) * window.width + x];
            for (int shift : { 0, 8, 16 }) {
                int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
                if (d > 2 || d < -2) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return differing;
}

} // namespace

TEST(AppWindowTest, AClickTapsAndTheWindowShowsWhatTheScreenshotShows)
{
    const auto xvfb = programOnPath("Xvfb");
    if (!xvfb)
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it), so no display to open the window on";
    testsupport::TempHome scratch;
    const std::string dir = scratch.path();

    // The display: Xvfb names the free number it took on descriptor 3.
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    Child server({ *xvfb, "-displayfd", "3", "-screen", "0", "800x1400x24", "-dpi", "192", "-nolisten", "tcp" }, {}, {}, ready[1]);
    ::close(ready[1]);
    ASSERT_GT(server.pid, 0);
    std::string number;
    ASSERT_TRUE(waitFor([&] {
        char c;
        pollfd watch { ready[0], POLLIN, 0 };
        while (::poll(&watch, 1, 0) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        return !number.empty() && c == '\n';
    }, 60)) << "Xvfb named no display";
    ::close(ready[0]);
    const std::string display = ":" + number;

    Child service({ kWindowTestService }, {});
    const std::string serviceReady = service.readLine(60);
    ASSERT_NE(serviceReady.find(' '), std::string::npos) << serviceReady;
    const std::string url = serviceReady.substr(0, serviceReady.find(' '));

    // SDL's session bus connection keeps a buffer to the end.
    const std::string suppressions = dir + "/lsan.supp";
    {
        std::FILE* f = std::fopen(suppressions.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("leak:libdbus-1.so\n", f);
        std::fclose(f);
    }
    // Where the machine has no session bus, the message bus library would
    // run dbus-launch (found on the path) to start one: a stand-in on the
    // path notes whether it was run.
    const std::string bin = dir + "/bin";
    const std::string busStarted = dir + "/dbus-launch-ran";
    {
        std::filesystem::create_directories(bin);
        std::FILE* f = std::fopen((bin + "/dbus-launch").c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs(("#!/bin/sh\ntouch '" + busStarted + "'\nexit 1\n").c_str(), f);
        std::fclose(f);
        ASSERT_EQ(::chmod((bin + "/dbus-launch").c_str(), 0700), 0);
    }
    const char* path = std::getenv("PATH");
    const std::string out = dir + "/out.txt";
    Child app({ kWindowTestApp, "--home", dir + "/app-home", "--server", url, "--sign-in", demotest::kDemoLogin, demotest::kDemoPassword },
        { "DISPLAY=" + display, "LSAN_OPTIONS=suppressions=" + suppressions,
            "PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin") },
        out);
    ASSERT_GT(app.pid, 0);
    auto shown = [&] { return testsupport::readFileBytes(out); };
    ASSERT_TRUE(waitFor([&] { return shown().find("NavigatorTabBar") != std::string::npos; }, 120))
        << shown() << testsupport::readFileBytes(out + ".err");

    int status = 0;
    const std::string windowId = onDisplay(display, "timeout " + std::to_string(int(testsupport::scaled(60))) + " xdotool search --sync --name '^Quorbel$' | head -n 1", &status);
    ASSERT_FALSE(windowId.empty()) << "no window named Quorbel";
    const std::string window = windowId.substr(0, windowId.find('\n'));

    // A first login's loading overlay covers the frame until the first
    // synchronisations are in: the user waits for it to go. The next
    // command's echo marks the dump before it as whole.
    auto occurrences = [&](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    ASSERT_TRUE(waitFor([&] {
        const std::size_t marks = occurrences(shown(), "> wait 0");
        app.send("dump\nwait 0\n");
        if (!waitFor([&] { return occurrences(shown(), "> wait 0") > marks; }, 30))
            return false;
        const std::string text = shown();
        const auto dump = text.rfind("> dump");
        return text.substr(dump, text.rfind("> wait 0") - dump).find("QRBLoginLoadingView") == std::string::npos;
    }, 60)) << shown();

    // The chat tab, where it is on screen, clicked as a user would.
    const auto tab = centreOfText(shown(), "企信");
    ASSERT_TRUE(tab) << shown();
    const auto geometry = onDisplay(display, "xdotool getwindowgeometry " + window);
    std::smatch width;
    ASSERT_TRUE(std::regex_search(geometry, width, std::regex(R"(Geometry: (\d+)x)"))) << geometry;
    const double scale = std::stod(width[1]) / 375;
    EXPECT_EQ(scale, 2) << "a 192-dpi display gets the phone's own density";
    auto click = [&] {
        onDisplay(display, "xdotool mousemove --window " + window + " " + std::to_string(int(tab->first * scale)) + " "
                + std::to_string(int(tab->second * scale)) + " click 1", &status);
        return status == 0;
    };

    // The tap selects the tab: its title shows in the navigation bar. The
    // console works beside the window. A click the window got before it was
    // ready to take it is lost, as a user's would be: the user clicks again.
    auto count = [&](const std::string& what) {
        const std::string text = shown();
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    auto titled = [&] {
        const std::string text = shown();
        const auto bar = text.rfind("CRGradientNavigationBar");
        return bar != std::string::npos && text.find("text=\"企信\"", bar) != std::string::npos;
    };
    int clicks = 0;
    ASSERT_TRUE(waitFor([&] {
        if (!click())
            return false;
        ++clicks;
        const std::size_t dumps = count("> dump");
        app.send("dump\n");
        return waitFor([&] { return count("> dump") > dumps; }, 30) && titled();
    }, 60)) << "after " << clicks << " clicks the app showed:\n" << shown();

    // The window against the screenshot, until the screen holds still for
    // both (a late answer from the service may still change it).
    long differing = -1;
    int shots = 0;
    waitFor([&] {
        const std::string png = dir + "/shot" + std::to_string(++shots) + ".png";
        app.send("shot " + png + "\n");
        if (!waitFor([&] { return shown().find("wrote " + png) != std::string::npos; }, 30))
            return false;
        // The frame follows the command within a frame's time; xwd reads
        // what the window holds by then, or the next round does.
        auto pixels = readXwd(onDisplay(display, "xwd -silent -id " + window));
        if (!pixels)
            return false;
        differing = differingPixels(*pixels, png);
        return differing >= 0 && differing <= long(pixels->rgb.size() / 1000);
    }, 60);
    EXPECT_GE(differing, 0) << "the window and the screenshot differ in size";
    EXPECT_LE(differing, 750 * 1334 / 1000) << "pixels that differ, after " << shots << " tries";

    app.send("quit\n");
    const int ended = app.wait(60);
    EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0) << ended << testsupport::readFileBytes(out + ".err");
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        EXPECT_FALSE(std::filesystem::exists(busStarted)) << "the window started a session bus of its own";
    }
}

// The server's address is checked once the launch is under way: an address
// the app cannot use still ends it with the usage, before any request.
TEST(AppWindowTest, AServerAddressItCannotUseEndsTheLaunchWithTheUsage)
{
    testsupport::TempHome scratch;
    const std::string out = scratch.path() + "/console.txt";
    for (const char* server : { "ftp://127.0.0.1/", "http://user@127.0.0.1/", "http://127.0.0.1/?a=1", "127.0.0.1" }) {
        Child app({ kWindowTestApp, "--console", "--home", scratch.path() + "/home", "--server", server },
            { "QUORBEL_KEYCHAIN=file" }, out);
        ASSERT_GT(app.pid, 0);
        const int ended = app.wait(60);
        const std::string said = testsupport::readFileBytes(out + ".err");
        EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 2) << server << ": " << ended << said;
        EXPECT_NE(said.find("--server takes an http or https address"), std::string::npos) << server << ": " << said;
        EXPECT_NE(said.find("usage: QuorbelApp"), std::string::npos) << server << ": " << said;
    }
}
