#include "approvals/ReviewRequests.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/net/QueryEncoding.h"

namespace reviewpaths {

std::optional<std::string> segment(std::string_view id)
{
    if (id.empty() || id == "." || id == "..")
        return std::nullopt;
    return platform::percentEncode(id);
}

bool isValidFormType(std::string_view type)
{
    if (type.empty())
        return false;
    for (char c : type) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<std::string> formPath(std::string_view formId)
{
    auto id = segment(formId);
    if (!id)
        return std::nullopt;
    return "options/" + *id;
}

std::optional<std::string> createPath(std::string_view type)
{
    // "." and ".." cannot pass the character check: only "-" and "_" besides
    // letters and digits.
    if (!isValidFormType(type))
        return std::nullopt;
    return std::string(type);
}

std::optional<std::string> updatePath(std::string_view type, std::string_view reviewId)
{
    auto base = createPath(type);
    auto id = segment(reviewId);
    if (!base || !id)
        return std::nullopt;
    return *base + "/" + *id;
}

std::optional<std::string> deletePath(std::string_view reviewId)
{
    auto id = segment(reviewId);
    if (!id)
        return std::nullopt;
    return "approval/" + *id;
}

} // namespace reviewpaths

namespace reviewrequests {

namespace {

void send(const std::optional<std::string>& path, ApiRequestMethod method, const Json& params,
    ApiCompletion completion)
{
    if (!path) {
        platform::DispatchQueue::main().async([completion = std::move(completion)] {
            if (completion)
                completion(jsonAbsent(), std::string(kReviewBadRequestMessage), std::nullopt);
        });
        return;
    }
    apiRequest(*path, method, params, std::move(completion));
}

} // namespace

void loadForm(std::string_view formId, int depth, ApiCompletion completion)
{
    send(reviewpaths::formPath(formId), ApiRequestMethod::GET, { { "depth", std::to_string(depth) } },
        std::move(completion));
}

void createReview(std::string_view type, const Json& body, ApiCompletion completion)
{
    send(reviewpaths::createPath(type), ApiRequestMethod::POST, body, std::move(completion));
}

void updateReview(std::string_view type, std::string_view reviewId, const Json& body, ApiCompletion completion)
{
    send(reviewpaths::updatePath(type, reviewId), ApiRequestMethod::PUT, body, std::move(completion));
}

void deleteReview(std::string_view reviewId, ApiCompletion completion)
{
    send(reviewpaths::deletePath(reviewId), ApiRequestMethod::DELETE, { { "id", std::string(reviewId) } },
        std::move(completion));
}

} // namespace reviewrequests
