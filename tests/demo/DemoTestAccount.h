#pragma once

// The account that scripts/run and scripts/gallery sign in with
// (scripts/common.sh); the repository's world keeps only its digest.
namespace demotest {
inline constexpr const char* kDemoLogin = "13800138000";
inline constexpr const char* kDemoPassword = "demo1234";
}
