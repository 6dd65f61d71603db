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
    std::string pattern = (fs::temp_directory_path() / "quorbel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary home");
    path_ = pattern;
    platform::Sandbox::setHome(path_);
}

TempHome::~TempHome()
{
    std::error_code ec;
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

bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds)
{
    return platform::RunLoop::main().runUntil(predicate, timeoutSeconds);
}

std::string readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

} // namespace testsupport
