#pragma once
#include <functional>
#include <optional>
#include <string>

#include "SDK/NetClient/ApiTypes.h"
#include "SDK/NetClient/QRBStatusCode.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectManager.h"

// The project client's one way to the server: the request function's reply
// with its status turned into a kind. Main thread.
using ProjectReply = std::function<void(const Json& data, const std::optional<std::string>& message, StatusKind kind)>;
void sendProjectRequest(const std::string& path, ApiRequestMethod method, const Json& params, ProjectReply reply);
// The same for a caller that keeps what arrives: the data is the parsed
// reply's own, the caller's to move from (a large answer is not copied on
// its way to the models).
using OwnedProjectReply = std::function<void(Json&& data, const std::optional<std::string>& message, StatusKind kind)>;
void sendOwnedProjectRequest(const std::string& path, ApiRequestMethod method, const Json& params, OwnedProjectReply reply);

namespace projectrequests {

using Message = KVDProjectManager::Message;
constexpr StatusKind kCheckFailedKind = KVDProjectManager::kStatusKindCheckFailed;

// A failed argument check: reported inside the call, nothing sent.
inline void fail(const KVDProjectManager::ActionCompletion& completion,
                 const char* text = KVDProjectManager::kLocalCheckFailed)
{
    if (completion)
        completion(std::string(text), kCheckFailedKind);
}

template <class T>
void failResult(const KVDProjectManager::ResultCompletion<T>& completion,
                const char* text = KVDProjectManager::kLocalCheckFailed)
{
    if (completion)
        completion(T {}, std::string(text), kCheckFailedKind);
}

inline bool isValidProject(const std::shared_ptr<KVDProject>& project)
{
    return project && project->isValid();
}

} // namespace projectrequests
