#pragma once
#include <optional>
#include <string>
#include <string_view>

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
} // namespace reviewpaths

namespace reviewrequests {
// GET the form definition with "depth" (3 to fill a new form, 1 to check that
// an edited approval's form still exists).
void loadForm(std::string_view formId, int depth, ApiCompletion completion);
// POST the body to the form's type; PUT it to "{type}/{id}".
void createReview(std::string_view type, const Json& body, ApiCompletion completion);
void updateReview(std::string_view type, std::string_view reviewId, const Json& body, ApiCompletion completion);
// DELETE "approval/{id}" with {"id"}.
void deleteReview(std::string_view reviewId, ApiCompletion completion);
} // namespace reviewrequests
