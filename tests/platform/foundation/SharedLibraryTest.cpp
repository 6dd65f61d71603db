#include <gtest/gtest.h>

#include "platform/foundation/SharedLibrary.h"

#include <cmath>
#include <thread>
#include <vector>

namespace {

using platform::SharedLibrary;

// A library of the system that every program here can open; not linked by
// this test, so the opening is the library's own.
constexpr const char* kLibrary = "libz.so.1";

TEST(SharedLibraryTest, BindsAFunctionThatWorks)
{
    SharedLibrary library(kLibrary);
    unsigned long (*adler)(unsigned long, const unsigned char*, unsigned) = nullptr;
    library.bind(adler, "adler32");
    ASSERT_NE(adler, nullptr);
    const unsigned char text[] = "Wikipedia";
    EXPECT_EQ(adler(1, text, 9), 0x11E60398UL);
}

TEST(SharedLibraryTest, OpensOnceWhenManyThreadsAskAtOnce)
{
    // As the product holds them: for the whole process (the opening thread
    // may outlive the callers).
    static SharedLibrary library(kLibrary);
    library.loadBehind();
    std::vector<void (*)()> found(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < found.size(); ++i)
        threads.emplace_back([&, i] { found[i] = library.find<void()>("adler32"); });
    for (auto& thread : threads)
        thread.join();
    for (auto address : found)
        EXPECT_EQ(address, found.front());
    EXPECT_NE(found.front(), nullptr);
}

TEST(SharedLibraryTest, FindsNothingForAMissingFunction)
{
    SharedLibrary library(kLibrary);
    EXPECT_EQ(library.find<void()>("no_such_function_here"), nullptr);
}

using SharedLibraryDeathTest = ::testing::Test;

TEST_F(SharedLibraryDeathTest, AMissingLibraryOrFunctionStopsWithItsName)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(SharedLibrary("libquorbel-missing.so.9").load(), "libquorbel-missing.so.9");
    EXPECT_DEATH(
        {
            SharedLibrary library(kLibrary);
            void (*missing)() = nullptr;
            library.bind(missing, "no_such_function_here");
        },
        "no_such_function_here");
}

} // namespace
