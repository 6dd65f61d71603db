#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "SDK/NetClient/ApiTypes.h"

namespace platform {
class Image;
}

// The plain functions through which the features call the server. Each checks
// the network first: offline, nothing is sent and a fixed answer arrives on
// the main thread after the call returned, but only while the caller's user
// is still the signed-in one. Any thread.

// A REST call through QZClient; the completion gets the reply's "data".
// Offline (or without a path): data absent, "您当前的网络状况不佳或者不可用",
// no status.
void apiRequest(std::string_view path, ApiRequestMethod requestType, const Json& params, ApiCompletion completion);
// The same call for a reply its caller reads itself (QZClient::
// readReplyWithList): the completion gets the body's text, or nothing
// offline, without a path or when no reply came.
void apiRequestText(std::string_view path, ApiRequestMethod requestType, const Json& params,
                    std::function<void(std::shared_ptr<std::string> body)> completion);
// One picture as JPEG (quality 0.6) to "files/uploader"; no network check.
void uploadJpegImage(const std::shared_ptr<platform::Image>& image, ApiCompletion completion);
// A chunked resumable upload to "files/uploader". Offline: "无法连接到网络".
void uploadLocalFile(const std::string& filePath, const std::string& contentType, ApiCompletion completion,
                     ApiProgress progress);
// Stops the upload registered under the path's file name.
void cancelFileUpload(const std::string& filePath);
// POST "feedback" with the text; nothing for an empty text; no answer.
void sendFeedback(const std::string& content);

bool isNetworkReachable();
bool isOnWiFi();

constexpr const char* kUploadApi = "files/uploader";
constexpr const char* kNoNetworkMessage = "无法连接到网络";
