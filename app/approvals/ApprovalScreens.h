#pragma once

// The approvals subsystem's start-up step (app/main.cpp): registers the
// composer with the screen registry, made with a form id (std::string) for
// a new approval.
void registerApprovalScreens();

constexpr const char* kNormalReviewCreateViewController = "NormalReviewCreateViewController";
