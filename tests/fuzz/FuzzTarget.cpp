/*
 * Keeps the list of fuzz targets and runs single inputs through them in a process isolated from
 * the machine. Targets add themselves during static initialization, and a main program then picks
 * one and hands it inputs. The first input prepares the process; after each input the main loop is
 * drained, so no posted work is left for the next. The temporary home is shared state that normal
 * exits, failed checks and sanitizer faults each clean up.
 */
#include "FuzzTarget.h"

#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/TimeZone.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

// Present when a sanitizer is linked in: it then calls back before ending the
// process on a fault.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

// 2026-03-02 09:00:00 UTC, the tests' usual start.
constexpr double kFixedNow = 1772442000.0;

// A local static is built on first use, so targets may register from any file's initializers,
// whatever order those run in.
std::vector<FuzzTarget>& registry()
{
    static std::vector<FuzzTarget> targets;
    return targets;
}

// Never destroyed: the sanitizer's death callback can run after static
// destructors, when a leak is reported at exit.
std::string& homeFolder()
{
    static auto* home = new std::string;
    return *home;
}

// Can run more than once on the way out; the error_code form does not throw when the folder is
// already gone.
void removeHome()
{
    std::error_code ec;
    fs::remove_all(homeFolder(), ec);
}

void prepareProcess()
{
    std::string pattern = (fs::temp_directory_path() / "quorbel-fuzz-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern holds the real path from here on.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary home");
    homeFolder() = pattern;
    // A crash is what fuzzing looks for: the home goes then too.
    std::atexit(removeHome);
    // The weak symbol has a null address when no sanitizer is linked.
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(removeHome);
    platform::Sandbox::setHome(pattern);
    platform::RunLoop::main().bindToCurrentThread();
    platform::RunLoop::main().useVirtualClock(kFixedNow);
    platform::TimeZone::setDefault("Asia/Shanghai");
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
}

} // namespace

bool registerFuzzTarget(const char* name, FuzzTarget::Function run)
{
    registry().push_back({ name, run });
    return true;
}

const std::vector<FuzzTarget>& fuzzTargets()
{
    return registry();
}

// The pointer goes into the registry's vector, so a later registration may invalidate it.
const FuzzTarget* findFuzzTarget(std::string_view name)
{
    for (const auto& target : registry())
        if (name == target.name)
            return &target;
    return nullptr;
}

void runFuzzInput(const FuzzTarget& target, std::string_view data)
{
    // The static's initializer runs prepareProcess once, before the first input.
    static const bool prepared = (prepareProcess(), true);
    (void)prepared;
    target.run(data);
    auto& loop = platform::RunLoop::main();
    while (loop.runOnce(0)) { }
}

void fuzzCheck(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    // abort skips the atexit handlers, so the home is removed by hand.
    removeHome();
    std::abort();
}

// The views point into data. With count 2, "a\nb\nc" gives "a" and "b\nc"; with count 3, "a" gives
// "a" and two empty views.
std::vector<std::string_view> fuzzLines(std::string_view data, std::size_t count)
{
    std::vector<std::string_view> lines;
    while (lines.size() + 1 < count) {
        const auto end = data.find('\n');
        if (end == std::string_view::npos)
            break;
        lines.push_back(data.substr(0, end));
        data.remove_prefix(end + 1);
    }
    lines.push_back(data);
    lines.resize(count);
    return lines;
}

// Reads a leading number and ignores the rest: "12x" gives 12. An overflow leaves 0.
std::int64_t fuzzInteger(std::string_view text)
{
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Accepts exponents, "inf" and "nan", so targets can get values that are not finite.
double fuzzNumber(std::string_view text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}
