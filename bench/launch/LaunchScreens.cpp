#include "LaunchScreens.h"

#include "BenchGoal.h"
#include "BenchProcess.h"
#include "BenchRuns.h"
#include "LaunchProcess.h"

#include <cxxabi.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace launchscreens {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using launchprocess::kLogin;
using launchprocess::kPassword;

constexpr double kOpeningGoalMs = 100;
constexpr double kWarmGoalMs = 16;
// A step may wait for the app to rest or for a text, each up to a minute
// times the time factor below.
constexpr int kStepTimeoutMs = 400000;
constexpr int kSlowestShown = 12;

struct Line {
    std::string name;
    std::vector<std::string> steps;
};

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void replaceAll(std::string& text, const std::string& what, const std::string& with)
{
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The signed-in table of scripts/gallery: one line per picture,
// "name|title|step; step; ...".
std::vector<Line> galleryLines(const fs::path& script)
{
    std::ifstream in(script);
    std::vector<Line> lines;
    std::string text;
    bool inTable = false;
    while (std::getline(in, text)) {
        if (!inTable) {
            inTable = text == "screens=(";
            continue;
        }
        if (text == ")")
            break;
        text = trimmed(text);
        if (text.size() < 2 || text.front() != '"' || text.back() != '"')
            continue;
        text = text.substr(1, text.size() - 2);
        replaceAll(text, "\\\"", "\"");
        replaceAll(text, "$demo_password", kPassword);
        replaceAll(text, "$demo_login", kLogin);
        const auto bar = text.find('|');
        const auto second = bar == std::string::npos ? bar : text.find('|', bar + 1);
        if (second == std::string::npos)
            continue;
        Line line { text.substr(0, bar), {} };
        std::istringstream steps(text.substr(second + 1));
        for (std::string step; std::getline(steps, step, ';');)
            if (!(step = trimmed(step)).empty())
                line.steps.push_back(step);
        lines.push_back(std::move(line));
    }
    return lines;
}

// QUORBEL_SCREENS_LINES, when set, plays only some lines of the table, in
// the order given: "name,name,first..last" (a range in the table's order; a
// line may come more than once). A line leaves the app where the next one
// starts, so a chosen line usually needs the ones before it that bring the
// app there (and, for a warm opening, one that opened the same kind of
// screen before). The whole table when it is unset or empty.
std::vector<Line> chosenLines(const std::vector<Line>& lines, std::string& failure)
{
    const char* chosen = std::getenv("QUORBEL_SCREENS_LINES");
    if (!chosen || !*chosen)
        return lines;
    auto indexOf = [&](const std::string& name) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].name == name)
                return i;
        return std::nullopt;
    };
    std::vector<Line> played;
    std::istringstream names(chosen);
    for (std::string item; std::getline(names, item, ',');) {
        if ((item = trimmed(item)).empty())
            continue;
        const auto dots = item.find("..");
        const auto first = indexOf(trimmed(item.substr(0, dots)));
        const auto last = dots == std::string::npos ? first : indexOf(trimmed(item.substr(dots + 2)));
        if (!first || !last || *last < *first) {
            failure = "QUORBEL_SCREENS_LINES: no line or range \"" + item + "\" in the table";
            return {};
        }
        played.insert(played.end(), lines.begin() + std::ptrdiff_t(*first), lines.begin() + std::ptrdiff_t(*last) + 1);
    }
    return played;
}

// What a tap did to the screen on top: left it (a tap within the screen, or
// one back to a screen shown before), opened a screen of a kind the process
// had not shown yet, or opened a new screen of a kind it had shown before
// (the warm opening).
enum class Opening { none, first, again };

struct Tap {
    std::string key; // "screen: tap target"
    double ms = 0;
    Opening opening = Opening::none;
    std::string screen; // the screen it opened
};

std::string demangled(const std::string& name)
{
    int status = 0;
    char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    std::string text = status == 0 && plain ? plain : name;
    std::free(plain);
    return text;
}

// One fresh process through the whole table: the sign-in, then every step,
// each tap's first frame noted.
std::optional<std::vector<Tap>> runOnce(const std::vector<Line>& lines, const std::string& app, const std::string& demo,
    const fs::path& folder, std::vector<std::string> env, std::string& failure)
{
    std::error_code ec;
    fs::remove_all(folder / "home", ec);
    BenchChild service = benchStart({ demo, "--log", (folder / "demo.log").string() }, {}, (folder / "demo.err").string(), true);
    std::string url;
    if (const auto ready = benchReadLine(service.output, 60000))
        std::istringstream(*ready) >> url;
    if (url.empty()) {
        failure = "the demo service did not start";
        return std::nullopt;
    }
    env.push_back("QUORBEL_TAP_FRAMES_FD=3");
    BenchChild process = benchStart({ app, "--home", (folder / "home").string(), "--server", url, "--sign-in", kLogin, kPassword },
        env, (folder / "console.log").string(), false, true);

    std::vector<Tap> taps;
    std::optional<std::size_t> awaited; // the tap whose frame is still to come
    std::map<std::string, int> seen;
    std::set<std::string> shownKinds; // every kind of screen on top so far
    std::set<std::string> shownScreens; // every screen on top so far, "TYPE N"
    auto step = [&](const std::string& command, const std::string& key) {
        benchSend(process, command + "\n");
        std::optional<std::size_t> tap;
        if (!key.empty()) {
            taps.push_back({ key, -1, Opening::none, {} });
            tap = awaited = taps.size() - 1;
        }
        for (;;) {
            const auto line = benchReadLine(process.report, kStepTimeoutMs);
            if (!line)
                return false;
            if (line->rfind("frame ", 0) == 0) {
                if (awaited)
                    taps[*std::exchange(awaited, std::nullopt)].ms = std::strtod(line->c_str() + 6, nullptr);
            } else if (line->rfind("screen ", 0) == 0) {
                const std::string now = line->substr(7);
                const std::string kind = now.substr(0, now.find(' '));
                if (tap && !shownScreens.count(now)) {
                    taps[*tap].opening = shownKinds.count(kind) ? Opening::again : Opening::first;
                    taps[*tap].screen = demangled(kind);
                }
                shownKinds.insert(kind);
                shownScreens.insert(now);
            } else if (*line == "done") {
                return true;
            }
        }
    };
    bool ok = step("idle", {});
    for (const auto& line : lines) {
        for (const auto& command : line.steps) {
            if (!ok)
                break;
            std::string key;
            if (command.rfind("tap ", 0) == 0) {
                key = line.name + ": " + command;
                if (const int n = seen[key]++)
                    key += " (" + std::to_string(n + 1) + ")";
            }
            ok = step(command, key);
        }
    }
    if (ok)
        benchSend(process, "quit\n");
    const int status = benchFinish(process, 60000);
    benchSend(service, "");
    benchFinish(service, 30000);
    if (!ok || status != 0) {
        failure = "the app stopped answering or failed (its console: " + (folder / "console.log").string() + ")";
        return std::nullopt;
    }
    // A tap that changed nothing on the screen has no frame.
    std::erase_if(taps, [](const Tap& t) { return t.ms < 0; });
    return taps;
}

} // namespace

void measure(int runs)
{
    const fs::path build = fs::path(launchprocess::programFolder()).parent_path();
    const std::string app = (build / "app/QuorbelApp").string();
    const std::string demo = (build / "tools/demo-service/quorbel-demo-service").string();
    const fs::path source = QUORBEL_SOURCE_DIR;
    const auto table = galleryLines(source / "scripts/gallery");
    if (!fs::exists(app) || !fs::exists(demo))
        benchFailed("first frames after taps", "build QuorbelApp and quorbel-demo-service in " + build.string());
    if (table.empty())
        benchFailed("first frames after taps", "no signed-in table in " + (source / "scripts/gallery").string());
    const std::size_t tableSize = table.size();
    std::string unchosen;
    const auto lines = chosenLines(table, unchosen);
    if (lines.empty())
        benchFailed("first frames after taps", unchosen.empty() ? "no line chosen" : unchosen);
    char pattern[] = "/tmp/quorbel-screens-XXXXXX";
    if (!mkdtemp(pattern))
        benchFailed("first frames after taps", "no temporary folder");
    const fs::path folder = pattern;

    // The phone as the gallery plays it: the address book and the card the
    // recogniser reads; waits as long as on a loaded machine.
    std::optional<BenchDisplayServer> display;
    display.emplace(folder.string());
    std::vector<std::string> env = display->env();
    env.push_back("QUORBEL_TEST_TIME_FACTOR=3");
    env.push_back("QUORBEL_ADDRESS_BOOK=" + (source / "tools/devices/address-book.json").string());
    env.push_back("QUORBEL_CARD_VCARD=" + (source / "tools/demo-service/world/crm-card.vcf").string());

    std::printf("\nfirst frame after each tap on the way through the gallery's %zu signed-in screens, real QuorbelApp "
                "signed in to the demo service, window on %s, each run a fresh process:\n",
        lines.size(), display->isVirtual() ? "a virtual display" : "the display");
    const char* chosen = std::getenv("QUORBEL_SCREENS_LINES");
    const bool someLines = chosen && *chosen;
    if (someLines)
        std::printf("  (%zu lines of the %zu, as QUORBEL_SCREENS_LINES chose: %s)\n", lines.size(), tableSize, chosen);
    std::map<std::string, std::vector<double>> byTap;
    std::map<std::string, std::vector<double>> warmByTap; // taps opening a kind of screen shown before
    std::map<std::string, std::vector<double>> firstByTap; // taps opening a kind of screen for the first time
    std::vector<std::string> order;
    for (int run = 1; run <= runs; ++run) {
        const auto started = Clock::now();
        std::string failure;
        const auto taps = runOnce(lines, app, demo, folder, env, failure);
        if (!taps)
            benchFailed("first frames after taps", "run " + std::to_string(run) + ": " + failure);
        double slowest = 0;
        for (const auto& tap : *taps) {
            auto& times = byTap[tap.key];
            if (times.empty())
                order.push_back(tap.key);
            times.push_back(tap.ms);
            slowest = std::max(slowest, tap.ms);
            const std::string opened = tap.key + " -> " + tap.screen;
            if (tap.opening == Opening::again)
                warmByTap[opened].push_back(tap.ms);
            else if (tap.opening == Opening::first)
                firstByTap[opened].push_back(tap.ms);
        }
        const auto countOf = [&](Opening kind) {
            return std::count_if(taps->begin(), taps->end(), [kind](const Tap& t) { return t.opening == kind; });
        };
        std::printf("  run %d: %zu taps (%td opening a kind of screen first, %td one shown before), slowest %.1f ms, "
                    "in %.0f s (load %s)\n",
            run, taps->size(), countOf(Opening::first), countOf(Opening::again), slowest,
            std::chrono::duration<double>(Clock::now() - started).count(), launchprocess::load().c_str());
        auto sorted = *taps;
        std::sort(sorted.begin(), sorted.end(), [](const Tap& a, const Tap& b) { return a.ms > b.ms; });
        for (std::size_t i = 0; i < sorted.size() && sorted[i].ms > kOpeningGoalMs; ++i)
            std::printf("    %7.1f ms  %s\n", sorted[i].ms, sorted[i].key.c_str());
        std::fflush(stdout);
    }
    display.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);

    // A tap counts where it drew a frame in at least half the runs.
    struct Median {
        std::string key;
        double ms;
    };
    std::vector<Median> medians;
    for (const auto& key : order)
        if (byTap[key].size() * 2 >= static_cast<std::size_t>(runs))
            medians.push_back({ key, benchMedian(byTap[key]) });
    std::sort(medians.begin(), medians.end(), [](const Median& a, const Median& b) { return a.ms > b.ms; });
    const auto over = std::count_if(medians.begin(), medians.end(), [](const Median& m) { return m.ms > kOpeningGoalMs; });
    std::printf("  slowest medians (of %zu taps, %td over %.0f ms):\n", medians.size(), over, kOpeningGoalMs);
    for (std::size_t i = 0; i < medians.size() && i < kSlowestShown; ++i)
        std::printf("    %7.1f ms  %s\n", medians[i].ms, medians[i].key.c_str());
    std::vector<double> all;
    for (const auto& m : medians)
        all.push_back(m.ms);
    std::printf("  median tap %.1f ms (load %s)\n", all.empty() ? 0.0 : benchMedian(all), launchprocess::load().c_str());

    // The taps that opened a screen, apart: a kind of screen's first opening
    // in the process, and its openings after that (warm).
    auto openings = [&](const std::map<std::string, std::vector<double>>& byKey, const char* what) {
        std::vector<Median> found;
        for (const auto& [key, times] : byKey)
            if (times.size() * 2 >= static_cast<std::size_t>(runs))
                found.push_back({ key, benchMedian(times) });
        std::sort(found.begin(), found.end(), [](const Median& a, const Median& b) { return a.ms > b.ms; });
        std::vector<double> values;
        for (const auto& m : found)
            values.push_back(m.ms);
        std::printf("  %zu taps opening %s, median %.1f ms; slowest medians:\n", found.size(), what,
            values.empty() ? 0.0 : benchMedian(values));
        // All of them when only some lines were played.
        const std::size_t shown = someLines ? found.size() : kSlowestShown / 2;
        for (std::size_t i = 0; i < found.size() && i < shown; ++i)
            std::printf("    %7.1f ms  %s\n", found[i].ms, found[i].key.c_str());
        return found;
    };
    openings(firstByTap, "a kind of screen the process had not shown");
    const auto warm = openings(warmByTap, "a kind of screen shown before in the process (warm)");
    std::fflush(stdout);
    if (medians.empty())
        benchFailed("first frames after taps", "no tap drew a frame");
    reportGoal("slowest first frame after a tap of " + std::to_string(medians.size())
            + " on the way through the gallery's signed-in screens, fresh process, median of " + std::to_string(runs)
            + " (" + medians.front().key + ")",
        medians.front().ms, kOpeningGoalMs, "ms");
    if (!warm.empty())
        reportGoal("slowest first frame of a screen opened again in the process, of " + std::to_string(warm.size())
                + " such taps on the way through the gallery's signed-in screens, median of " + std::to_string(runs)
                + " (" + warm.front().key + ")",
            warm.front().ms, kWarmGoalMs, "ms");
}

} // namespace launchscreens
