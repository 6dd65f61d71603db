/*
 * Turns a mixed list of pictures into one JSON array of entries. Items that are URLs or ready
 * entries go straight into the array, while images are scaled down if needed and handed to the
 * uploader. The completion is called only from the upload's callback, which first appends the new
 * entries to those prepared before.
 */
#include "SDK/customViews/attachments/UIImagePost.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "platform/graphics/Image.h"

namespace {

std::string lastPathComponentOf(const std::string& url)
{
    std::string path = url;
    // Trailing slashes go first, so "a/b.png/" gives "b.png" and not an empty id.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::shared_ptr<platform::Image> scaledForPost(const std::shared_ptr<platform::Image>& image)
{
    if (!image)
        return image;
    const platform::Size size = image->size();
    // Both sides must pass the limit: 4000 by 1000 is left as it is.
    if (!(size.width > kPostImageMaxSide && size.height > kPostImageMaxSide))
        return image;
    platform::Size target;
    // The shorter side keeps the proportion and is cut to a whole number: 4000 by 3001 becomes
    // 1500 by 1125. A square takes the other branch.
    if (size.width > size.height)
        target = { kPostImageMaxSide, static_cast<double>(static_cast<long long>(size.height * kPostImageMaxSide / size.width)) };
    else
        target = { static_cast<double>(static_cast<long long>(size.width * kPostImageMaxSide / size.height)), kPostImageMaxSide };
    auto scaled = image->scaledTo(target);
    // When scaling gives nothing, the picture goes up at its full size.
    return scaled ? scaled : image;
}

} // namespace

void postImagesData(const std::vector<PostImageItem>& items, PostImagesCompletion completion)
{
    Json results = Json::array();
    std::vector<std::shared_ptr<platform::Image>> pictures;
    for (const auto& item : items) {
        if (const auto* url = std::get_if<std::string>(&item))
            results.push_back({ { "url", *url }, { "id", lastPathComponentOf(*url) } });
        else if (const auto* entry = std::get_if<Json>(&item))
            results.push_back(*entry);
        else
            pictures.push_back(scaledForPost(std::get<std::shared_ptr<platform::Image>>(item)));
    }
    QZClient::instance().httpUploadImagesWithURL(kUploadApi, pictures, nullptr,
        [results = std::move(results), completion = std::move(completion)](const Json& data,
            const std::optional<std::string>& message, const std::optional<std::string>& status,
            const Json& uploaded, const std::vector<std::shared_ptr<platform::Image>>& remaining) mutable {
            // A reply without an array adds nothing, but the entries prepared before still reach
            // the completion.
            if (uploaded.is_array())
                for (const auto& entry : uploaded)
                    results.push_back(entry);
            if (completion)
                completion(data, message, status, results, remaining);
        });
}
