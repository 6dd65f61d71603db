/*
 * Hands the features' server calls to QZClient, and does so on the main thread whichever thread
 * the caller is on. The REST calls and the chunked upload first read the signed-in user's id and
 * test the network; when that fails, the fixed answer is queued for the main thread and QZClient
 * is not touched. Otherwise the call runs directly or is posted, with its arguments copied into
 * the block because the caller may have returned by then.
 */
#include "SDK/NetClient/RequestFunctions.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUploadManager.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"

namespace {

constexpr double kPictureJpegQuality = 0.6;

// Calling an empty std::function throws, so a missing completion becomes one that does nothing.
// Later code can then call it without a test.
ApiCompletion orNothing(ApiCompletion completion)
{
    if (completion)
        return completion;
    return [](const Json&, const std::optional<std::string>&, const std::optional<std::string>&) {};
}

// The offline answer, for the caller's user only: a logout or another login
// in between drops it.
void answerOfflineLater(std::string callerUserId, ApiCompletion completion, const char* message)
{
    // The id is compared when the block runs, not when it is queued. The message is captured as a
    // bare pointer, so it must be text that lives as long as the program, such as a string
    // literal.
    performBlockOnMainThreadWaitUntilDone([callerUserId = std::move(callerUserId), completion, message] {
        if (QZUser::isCurrentUser(callerUserId))
            completion(jsonAbsent(), message, std::nullopt);
    }, false);
}

// The signed-in user's id, read where the caller is: the user's fields are
// safe to read on any thread, and waiting for the main thread here would
// deadlock whenever main waits for the caller.
std::string callerUserId()
{
    return QZUser::currentUser().userId();
}

} // namespace

void apiRequest(std::string_view path, ApiRequestMethod requestType, const Json& params, ApiCompletion completion)
{
    // This must come first, since both the offline answer and the client receive the completion
    // from here.
    completion = orNothing(std::move(completion));
    std::string userId = callerUserId();
    // An empty path is answered exactly like a missing network.
    if (!isNetworkReachable() || path.empty()) {
        answerOfflineLater(std::move(userId), std::move(completion), kNetworkUnavailableMessage);
        return;
    }
    if (platform::RunLoop::isMainThread()) {
        QZClient::instance().requestWithAPI(std::string(path), requestType, params, std::move(completion));
        return;
    }
    // The path is only a view of the caller's text, so the block takes its own string; params is
    // copied for the same reason.
    platform::RunLoop::main().post([path = std::string(path), requestType, params, completion = std::move(completion)] {
        QZClient::instance().requestWithAPI(path, requestType, params, completion);
    });
}

void apiRequestText(std::string_view path, ApiRequestMethod requestType, const Json& params,
                    std::function<void(std::shared_ptr<std::string> body)> completion)
{
    // Its completion has another signature than ApiCompletion, so orNothing cannot serve here.
    if (!completion)
        completion = [](std::shared_ptr<std::string>) {};
    std::string userId = callerUserId();
    if (!isNetworkReachable() || path.empty()) {
        performBlockOnMainThreadWaitUntilDone([userId = std::move(userId), completion = std::move(completion)] {
            if (QZUser::isCurrentUser(userId))
                completion(nullptr);
        }, false);
        return;
    }
    // One block serves both cases below: run at once on the main thread, posted from any other.
    auto send = [path = std::string(path), requestType, params, completion = std::move(completion)] {
        QZClient::instance().requestTextWithAPI(path, requestType, params, completion);
    };
    if (platform::RunLoop::isMainThread())
        send();
    else
        platform::RunLoop::main().post(std::move(send));
}

void uploadJpegImage(const std::shared_ptr<platform::Image>& image, ApiCompletion completion)
{
    completion = orNothing(std::move(completion));
    // The picture is compressed on the calling thread, so a background caller keeps that work off
    // the main thread. A null image gives empty data, which still goes to the upload call.
    std::string jpeg = image ? image->jpegData(kPictureJpegQuality) : std::string();
    // The last argument asks to wait only when the caller is already on the main thread. A
    // background caller goes on at once and cannot deadlock with a main thread that waits for it.
    performBlockOnMainThreadWaitUntilDone([jpeg = std::move(jpeg), completion = std::move(completion)] {
        QZClient::instance().httpUploadFileWithURLFileData(kUploadApi, jpeg, "image/jpeg", Json::object(),
                                                           completion, nullptr);
    }, platform::RunLoop::isMainThread());
}

void uploadLocalFile(const std::string& filePath, const std::string& contentType, ApiCompletion completion,
                     ApiProgress progress)
{
    completion = orNothing(std::move(completion));
    std::string userId = callerUserId();
    if (!isNetworkReachable()) {
        answerOfflineLater(std::move(userId), std::move(completion), kNoNetworkMessage);
        return;
    }
    performBlockOnMainThreadWaitUntilDone(
        [filePath, contentType, completion = std::move(completion), progress = std::move(progress)] {
            QZClient::instance().httpUploadFileWithURL(kUploadApi, Json::object(), filePath, contentType, completion,
                                                       progress);
        },
        platform::RunLoop::isMainThread());
}

void cancelFileUpload(const std::string& filePath)
{
    // The folder part of the path plays no role in finding the upload.
    QZUploadManager::instance().cancelUpload(fileNameFromPath(filePath));
}

void sendFeedback(const std::string& content)
{
    if (content.empty())
        return;
    // The null completion is filled in by apiRequest.
    apiRequest("feedback", ApiRequestMethod::POST, Json { { "content", content }, { "type", "0" } }, nullptr);
}

bool isNetworkReachable()
{
    return platform::Reachability::shared().isReachable();
}

bool isOnWiFi()
{
    return platform::Reachability::shared().isReachableViaWiFi();
}
