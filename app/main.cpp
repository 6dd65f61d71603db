// QuorbelApp: starts the application on the platform's main loop.
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    platform::Sandbox::configure(argc, argv);
    auto& loop = platform::RunLoop::main();
    loop.bindToCurrentThread();

    // Nothing is on screen yet: show the empty window and end.
    loop.post([&loop] {
        std::printf("UIWindow frame=(0 0; 375 667)\n");
        loop.stop();
    });
    loop.run();
    return 0;
}
