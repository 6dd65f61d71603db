#pragma once
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"
#include "platform/graphics/Color.h"

// The decisions of the approval detail and the list rows that need no view:
// which actions a record offers the signed-in user, what a list row's status
// reads, the flow editor's position labels and the holiday warning's text.

constexpr const char* kReviewApproveSuccess = "审批成功";
constexpr const char* kReviewRejectSuccess = "驳回成功";
constexpr const char* kReviewDeleteConfirm = "确认删除该审批单？";
constexpr const char* kReviewDeleteSuccess = "删除成功";
constexpr const char* kReviewChooseFlow = "请选择审批流";
constexpr const char* kReviewSubmitQuestion = "是否提交审批单?";
constexpr const char* kReviewSubmitSuccess = "提交成功";
constexpr const char* kReviewSaveSuccess = "保存成功";
constexpr const char* kReviewCustomFlowOff = "后台已关闭自定义审批流";
constexpr const char* kReviewDeputeSelfRefused = "不能将审批发起者设置为委托人";
constexpr const char* kApprovalListKey = "kApprovalListKey";
constexpr const char* kSetApproveWithCommentVCEnabledNotification = "kSetApproveWithCommentVCEnabledNotification";

enum class ReviewActionBar {
    None,
    Reviewer,        // "驳回", "批准" and "委托" in the navigation bar
    Filer,           // "删除", "编辑"
    FilerDeleteOnly, // "删除"
};

struct ReviewActionChoice {
    ReviewActionBar bar = ReviewActionBar::None;
    // The table's empty 50-point footer goes too.
    bool removeBottomSpacer = false;

    bool operator==(const ReviewActionChoice&) const = default;
};

// Exact text comparisons of the record's "owner", "status" and "approver"
// with the signed-in user's id. An empty id of the user matches nobody, so a
// record without owner or approver offers nothing to a user not known yet.
ReviewActionChoice chooseReviewActionBar(std::string_view owner, std::string_view status, std::string_view approver,
    std::string_view me);

// What a list row shows after "状态: ".
struct ReviewRowStatus {
    std::string caption;   // "状态: " or ""
    std::string text;      // the whole status text
    platform::Color color; // of text, or of prefix when there is a suffix
    // Paid and voided records read "审批通过-" in blue then the suffix in its
    // own colour, right-aligned.
    std::string prefix;
    std::string suffix;
    platform::Color suffixColor;
    bool rightAligned = false;
    bool showsDueDate = false;
};
// The status code × whether the user files or approves the record. A code
// outside "0"–"10" keeps the reset values: the caption and an empty text.
ReviewRowStatus reviewRowStatus(std::string_view status, bool userIsFiler, bool userIsApprover,
    std::string_view approverName);
platform::Color reviewStatusBlue();
platform::Color reviewStatusRed();
platform::Color reviewStatusGrey();
platform::Color reviewStatusGreen();

// "第一经办人" … "第十经办人", then "第11经办人" upward; "" below 1.
std::string principalTitle(int position);

// "\n%@ ~ %@" per period of "containFestivalPeriods" as "yyyy年M月d日" in the
// default time zone; periods without a readable start and end are left out.
std::string festivalPeriodsText(const Json& periods);
// The warning's message, or "" when no period is shown.
std::string festivalWarningMessage(const Json& periods);
