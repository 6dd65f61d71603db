/*
 * Turns each approval operation into one API call in two layers: reviewpaths builds a relative
 * path or returns nothing, and reviewrequests adds the HTTP method and the parameters and hands
 * all of it to send. A missing part travels up through the path builders, so one bad id makes the
 * whole path absent, and send is the one place that deals with it. Nothing is remembered between
 * calls, so they need no particular order.
 */
#include "approvals/ReviewRequests.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/net/QueryEncoding.h"

namespace reviewpaths {

// Dots are unreserved characters in URLs, which percent-encoding normally leaves alone, while "."
// and ".." mean the current and the parent level of a path. They are therefore refused by
// comparison before encoding; "a.b" goes through.
std::optional<std::string> segment(std::string_view id)
{
    if (id.empty() || id == "." || id == "..")
        return std::nullopt;
    return platform::percentEncode(id);
}

// The ranges are spelled out so that the answer does not depend on the locale, and the bytes of
// non-ASCII UTF-8 text fall outside them. "leave_2" passes; "a/b" and the empty text do not.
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
    // Used without encoding, since each character the check admits may stand in a URL path as it
    // is.
    return std::string(type);
}

// Both parts are needed: ("leave", "17") gives "leave/17", while ("leave", "..") gives nothing.
std::optional<std::string> updatePath(std::string_view type, std::string_view reviewId)
{
    auto base = createPath(type);
    auto id = segment(reviewId);
    if (!base || !id)
        return std::nullopt;
    return *base + "/" + *id;
}

// Unlike the other paths to a record, this one starts with a fixed word, so the form's type is
// neither needed nor checked.
std::optional<std::string> deletePath(std::string_view reviewId)
{
    auto id = segment(reviewId);
    if (!id)
        return std::nullopt;
    return "approval/" + *id;
}

// Shares updatePath, so reading and updating address the same resource; a change to that path also
// moves the action paths built on this one.
std::optional<std::string> recordPath(std::string_view type, std::string_view reviewId)
{
    return updatePath(type, reviewId);
}

// The action is appended as given, with no check or encoding, so it has to be a fixed word of the
// code, such as "approval", "depute" or "process" below, and not text from a reply.
std::optional<std::string> recordActionPath(std::string_view type, std::string_view reviewId, std::string_view action)
{
    auto base = recordPath(type, reviewId);
    if (!base)
        return std::nullopt;
    return *base + "/" + std::string(action);
}

// The id comes after the "reviews" part: ("leave", "9") gives "leave/reviews/9".
std::optional<std::string> flowsPath(std::string_view type, std::string_view id)
{
    auto base = newFlowPath(type);
    auto segmentId = segment(id);
    if (!base || !segmentId)
        return std::nullopt;
    return *base + "/" + *segmentId;
}

std::optional<std::string> newFlowPath(std::string_view type)
{
    auto base = createPath(type);
    if (!base)
        return std::nullopt;
    return *base + "/reviews";
}

std::optional<std::string> customFlowEnabledPath(std::string_view type)
{
    auto base = createPath(type);
    if (!base)
        return std::nullopt;
    return *base + "/enabled";
}

} // namespace reviewpaths

namespace reviewrequests {

namespace {

// Every request below passes through here, so the handling of a refused path lives in one place.
void send(const std::optional<std::string>& path, ApiRequestMethod method, const Json& params,
    ApiCompletion completion)
{
    if (!path) {
        // Posted rather than called in place, so that a caller on the main loop finishes its own
        // work before the completion runs, as with a real request. The completion is moved into
        // the block because the caller's copy may be gone by then, and it is tested because
        // calling an empty std::function throws.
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

void loadFormGroups(ApiCompletion completion)
{
    // The path is fixed, so send cannot refuse this request.
    send(std::string("options/general/withClassification"), ApiRequestMethod::GET, Json::object(), std::move(completion));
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
    // The id travels twice: encoded in the path and unchanged in the parameters.
    send(reviewpaths::deletePath(reviewId), ApiRequestMethod::DELETE, { { "id", std::string(reviewId) } },
        std::move(completion));
}

void loadRecord(std::string_view type, std::string_view reviewId, ApiCompletion completion)
{
    send(reviewpaths::recordPath(type, reviewId), ApiRequestMethod::GET, Json::object(), std::move(completion));
}

void approve(std::string_view type, std::string_view reviewId, bool agree, std::string_view cause,
    ApiCompletion completion)
{
    // The server reads "agree" as a text.
    Json params = { { "agree", agree ? "true" : "false" }, { "cause", std::string(cause) } };
    send(reviewpaths::recordActionPath(type, reviewId, "approval"), ApiRequestMethod::POST, params,
        std::move(completion));
}

// Two different types are at work: the form's type goes into the path, while "type" in the body
// carries mode.
void depute(std::string_view type, std::string_view reviewId, int mode, std::string_view approverId,
    std::string_view cause, ApiCompletion completion)
{
    // An empty explanation is sent as the empty text.
    Json params = { { "type", mode }, { "cause", std::string(cause) } };
    if (!approverId.empty())
        params["approverId"] = std::string(approverId);
    send(reviewpaths::recordActionPath(type, reviewId, "depute"), ApiRequestMethod::POST, params,
        std::move(completion));
}

void submitProcess(std::string_view type, std::string_view reviewId, std::string_view processId, bool save,
    ApiCompletion completion)
{
    // "status" is a text here, whereas depute sends its mode as a number.
    Json params = { { "processId", std::string(processId) }, { "status", save ? "1" : "0" } };
    send(reviewpaths::recordActionPath(type, reviewId, "process"), ApiRequestMethod::PUT, params,
        std::move(completion));
}

void loadFlows(std::string_view type, std::string_view reviewId, ApiCompletion completion)
{
    send(reviewpaths::flowsPath(type, reviewId), ApiRequestMethod::GET, Json::object(), std::move(completion));
}

// Has the same path shape as loadFlows, but the id must be a flow's and not a record's; the path
// check cannot tell the two apart.
void deleteFlow(std::string_view type, std::string_view flowId, ApiCompletion completion)
{
    send(reviewpaths::flowsPath(type, flowId), ApiRequestMethod::DELETE, Json::object(), std::move(completion));
}

void createFlow(std::string_view type, const std::vector<std::string>& approverIds, ApiCompletion completion)
{
    // The ids become a JSON array in the order given; an empty vector is sent as an empty array.
    send(reviewpaths::newFlowPath(type), ApiRequestMethod::POST, { { "process", approverIds } },
        std::move(completion));
}

void loadCustomFlowEnabled(std::string_view type, ApiCompletion completion)
{
    send(reviewpaths::customFlowEnabledPath(type), ApiRequestMethod::GET, Json::object(), std::move(completion));
}

} // namespace reviewrequests
