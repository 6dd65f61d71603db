#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SDK/NetClient/ApiTypes.h"

// The approval form's requests. Form ids, record ids and a form's "type"
// come from replies and go into paths: each becomes one percent-encoded
// segment, and an empty, "." or ".." segment, or a type outside
// [A-Za-z0-9_-]+, is refused. A refused request sends nothing; its
// completion runs on the main loop after the call returns, with no data and
// kReviewBadRequestMessage.

constexpr const char* kReviewBadRequestMessage = "审批单信息有误，无法提交";
constexpr const char* kReviewStatusTooOld = "30621";
constexpr const char* kTwoCardListUpdate = "kTwoCardListUpdate";

namespace reviewpaths {
// The segment percent-encoded; nothing for "", "." or "..".
std::optional<std::string> segment(std::string_view id);
bool isValidFormType(std::string_view type);
// "options/{formId}".
std::optional<std::string> formPath(std::string_view formId);
// "{type}" and "{type}/{reviewId}".
std::optional<std::string> createPath(std::string_view type);
std::optional<std::string> updatePath(std::string_view type, std::string_view reviewId);
// "approval/{reviewId}".
std::optional<std::string> deletePath(std::string_view reviewId);
// A filed record's paths, by its "type" and "id": "{type}/{id}" (the record),
// "{type}/{id}/approval", "{type}/{id}/process", "{type}/{id}/depute".
std::optional<std::string> recordPath(std::string_view type, std::string_view reviewId);
std::optional<std::string> recordActionPath(std::string_view type, std::string_view reviewId, std::string_view action);
// The flows: "{type}/reviews/{id}" (the record's flows, or one flow to
// delete), "{type}/reviews" (a new flow), "{type}/enabled".
std::optional<std::string> flowsPath(std::string_view type, std::string_view id);
std::optional<std::string> newFlowPath(std::string_view type);
std::optional<std::string> customFlowEnabledPath(std::string_view type);
} // namespace reviewpaths

namespace reviewrequests {
// GET the form definition with "depth" (3 to fill a new form, 1 to check that
// an edited approval's form still exists).
void loadForm(std::string_view formId, int depth, ApiCompletion completion);
// GET "options/general/withClassification": the forms grouped for "发审批".
void loadFormGroups(ApiCompletion completion);
// POST the body to the form's type; PUT it to "{type}/{id}".
void createReview(std::string_view type, const Json& body, ApiCompletion completion);
void updateReview(std::string_view type, std::string_view reviewId, const Json& body, ApiCompletion completion);
// DELETE "approval/{id}" with {"id"}.
void deleteReview(std::string_view reviewId, ApiCompletion completion);

// --- A filed record ---
void loadRecord(std::string_view type, std::string_view reviewId, ApiCompletion completion);
// POST ".../approval" with {"agree": "true" or "false", "cause"}: texts both.
void approve(std::string_view type, std::string_view reviewId, bool agree, std::string_view cause,
    ApiCompletion completion);
// POST ".../depute" with {"type": 0 delegate or 1 approve and name the next
// approver (a number), "approverId" (left out when empty), "cause"}.
void depute(std::string_view type, std::string_view reviewId, int mode, std::string_view approverId,
    std::string_view cause, ApiCompletion completion);
// PUT ".../process" with {"processId", "status": "0" submit or "1" save}.
void submitProcess(std::string_view type, std::string_view reviewId, std::string_view processId, bool save,
    ApiCompletion completion);

// --- Flows ---
void loadFlows(std::string_view type, std::string_view reviewId, ApiCompletion completion);
void deleteFlow(std::string_view type, std::string_view flowId, ApiCompletion completion);
// POST "{type}/reviews" with {"process": [approver ids]}.
void createFlow(std::string_view type, const std::vector<std::string>& approverIds, ApiCompletion completion);
void loadCustomFlowEnabled(std::string_view type, ApiCompletion completion);
} // namespace reviewrequests
