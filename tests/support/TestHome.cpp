/*
 * Gives tests their own home folder, control over the main loop's clock, and waits that stretch
 * with the machine's load. TempHome and VirtualClock change process-wide state in their
 * constructors, so two living at once would act on the same home setting or loop.
 */
#include "support/TestHome.h"

#include <fstream>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace testsupport {

TempHome::TempHome()
{
    // mkdtemp writes the chosen name over the X's in place, so the pattern becomes the path.
    std::string pattern = (fs::temp_directory_path() / "quorbel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary home");
    path_ = pattern;
    platform::Sandbox::setHome(path_);
}

TempHome::~TempHome()
{
    std::error_code ec;
    // The error_code form reports a failed removal without throwing out of the destructor.
    fs::remove_all(path_, ec);
}

VirtualClock::VirtualClock(double start)
{
    platform::RunLoop::main().useVirtualClock(start);
}

VirtualClock::~VirtualClock()
{
    platform::RunLoop::main().useWallClock();
}

double VirtualClock::now() const
{
    return platform::RunLoop::main().now();
}

void VirtualClock::advance(double seconds)
{
    platform::RunLoop::main().advance(seconds);
}

double timeFactor()
{
    static const double factor = [] {
        const char* text = std::getenv("QUORBEL_TEST_TIME_FACTOR");
        char* end = nullptr;
        const double value = text ? std::strtod(text, &end) : 1;
        // Values outside the range or without a number fall back to 1: "2.5" gives 2.5, while
        // "0.5", "200" and "abc" give 1.
        return text && end != text && value > 1 && value <= 100 ? value : 1.0;
    }();
    return factor;
}

bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds)
{
    // A limit the caller gives is taken as it is; only the default is scaled here.
    return platform::RunLoop::main().runUntil(predicate, timeoutSeconds < 0 ? scaled(10) : timeoutSeconds);
}

std::string readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

} // namespace testsupport
