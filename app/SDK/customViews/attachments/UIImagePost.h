#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/Json.h"

namespace platform {
class Image;
}

// Uploading the pictures of a composed object before it is sent. An item is
// the URL of a picture already on the server, an entry already made (a
// dictionary), or a picture to upload.
using PostImageItem = std::variant<std::string, Json, std::shared_ptr<platform::Image>>;
// Data, message and status of the last reply; the results (first the entries
// that needed no upload, in their order, then the server's entries of the
// uploaded pictures, in upload order); the pictures not sent. Status "0" only
// when every picture went up.
using PostImagesCompletion = std::function<void(const Json& data, const std::optional<std::string>& message,
    const std::optional<std::string>& status, const Json& results,
    const std::vector<std::shared_ptr<platform::Image>>& remaining)>;

constexpr double kPostImageMaxSide = 1500;

// Pictures whose width and height both pass 1500 points are scaled so that
// the longer side is 1500, then all go up one at a time to "files/uploader"
// as JPEG; the first failure stops the rest.
void postImagesData(const std::vector<PostImageItem>& items, PostImagesCompletion completion);
