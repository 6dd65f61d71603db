// Entry point of every test program: the test thread is the main thread and
// runs the main run loop.
#include "platform/foundation/RunLoop.h"

#include <csignal>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    platform::RunLoop::main().bindToCurrentThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
