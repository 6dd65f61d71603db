/*
 * Answers the preview's questions from the file's size, location and type, without showing
 * anything itself. Local paths are compared only after both the file and the allowed folders are
 * resolved to real paths.
 */
#include "files/FilePreviewRules.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "files/WorkFile.h"
#include "platform/foundation/Reachability.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace filepreview {

namespace {

// The folder's real path, or nothing when it does not exist.
std::optional<fs::path> realFolder(const std::string& folder)
{
    std::error_code error;
    if (folder.empty())
        return std::nullopt;
    fs::path real = fs::canonical(folder, error);
    if (error)
        return std::nullopt;
    return real;
}

// Compares whole path components, so the folder /a/cache does not take in /a/cache2/x as a text
// prefix would. Both paths must already be resolved.
bool isInside(const fs::path& file, const fs::path& folder)
{
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f)
        if (f == file.end() || *f != *d)
            return false;
    // Something must be left after the folder's components, so the folder is not inside itself.
    return f != file.end();
}

bool isPageType(std::string_view mime)
{
    static constexpr std::array<std::string_view, 5> pages = { "text/html", "application/xhtml+xml",
        "image/svg+xml", "text/xml", "application/xml" };
    return std::find(pages.begin(), pages.end(), mime) != pages.end();
}

} // namespace

bool needsMobileDataQuestion(const WorkFile& file)
{
    return !file.hasCached() && file.length() >= kMobileQuestionBytes
        && platform::Reachability::shared().isReachableViaWWAN();
}

std::optional<std::string> acceptedLocalFile(const std::string& urlStr)
{
    std::string path = urlStr;
    constexpr std::string_view scheme = "file://";
    if (path.compare(0, scheme.size(), scheme) == 0)
        path.erase(0, scheme.size());
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    std::error_code error;
    // Resolves links and ".." and fails for a missing file, so the folder test sees where the file
    // really lies.
    const fs::path real = fs::canonical(path, error);
    if (error || !fs::is_regular_file(real, error))
        return std::nullopt;
    for (const std::string& folder : { fileCacheDirectory(), chatImageCacheDirectory() })
        if (auto root = realFolder(folder); root && isInside(real, *root))
            return real.string();
    return std::nullopt;
}

DisplayPlan planDisplay(const std::string& path)
{
    DisplayPlan plan;
    // A file of exactly 15 MiB still counts as displayable.
    plan.tooLarge = localFileSize(path) > kDisplayLimitBytes;
    plan.mimeType = mimeTypeOfFile(path).value_or("application/octet-stream");
    // Must follow the type lookup, as it replaces the type found there.
    if (isPageType(plan.mimeType))
        plan.mimeType = "text/plain";
    return plan;
}

} // namespace filepreview
