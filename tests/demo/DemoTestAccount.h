#pragma once
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "DemoService.h"
#include "DemoWorld.h"

// The account that scripts/run and scripts/gallery sign in with
// (scripts/common.sh); the repository's world keeps only its digest.
namespace demotest {
inline constexpr const char* kDemoLogin = "13800138000";
inline constexpr const char* kDemoPassword = "demo1234";
}

namespace demotest {
// The repository's world served on a free loopback port, with what the
// service tells its console written to `console`.
inline void startRepositoryWorld(std::unique_ptr<DemoWorld>& world, std::unique_ptr<DemoService>& service,
                                 std::ostream& console)
{
    std::string error;
    world = DemoWorld::load(QUORBEL_DEMO_WORLD, error);
    ASSERT_TRUE(world) << error;
    DemoService::Options options;
    options.console = &console;
    service = std::make_unique<DemoService>(*world, options);
    ASSERT_TRUE(service->start(error)) << error;
}
}
