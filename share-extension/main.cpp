// QuorbelShare: the share-sheet extension, started inside other apps.
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

#include <csignal>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    platform::Sandbox::configure(argc, argv);
    auto& loop = platform::RunLoop::main();
    loop.bindToCurrentThread();
    loop.post([&loop] { loop.stop(); });
    loop.run();
    return 0;
}
