#pragma once
#include <string>

// The approvals subsystem's start-up step (app/main.cpp): registers the
// composer with the screen registry, made with a form id (std::string) for
// a new approval, and the detail "ReviewDetailVC", made with a saved record
// (Json, confirmation mode) or a ReviewRecordRef (a filed record), and the
// pending list "QZMyAllReviewViewController" (bool: start on "待我审批"),
// and the screens the detail and the lists open: the history (Json: the
// record), the notified parties (Json: "scopeListInfo"), the flow chooser
// (the detail), the flow editor (std::string: the type) and "发审批"
// (std::string, unused).
void registerApprovalScreens();

constexpr const char* kNormalReviewCreateViewController = "NormalReviewCreateViewController";

// A filed record by its "type" and "id".
struct ReviewRecordRef {
    std::string type;
    std::string id;
};
