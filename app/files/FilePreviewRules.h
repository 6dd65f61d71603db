#pragma once
#include <cstdint>
#include <optional>
#include <string>

class WorkFile;

// What the file preview decides before it shows anything: whether to ask
// before a download over the mobile network, which local paths it may show
// (and so let the user send on), and how a downloaded file is shown.
namespace filepreview {

// Below this many bytes a download never asks.
constexpr std::int64_t kMobileQuestionBytes = 2097152;
// Above this many bytes a file is not read into memory to be shown.
constexpr std::int64_t kDisplayLimitBytes = 15 * 1048576;

constexpr const char* kMobileQuestion = "您当前处于移动网络条件，预览会消耗过多流量，确定继续预览？";
constexpr const char* kDownloadFailed = "文件下载失败";
constexpr const char* kTooLarge = "文件较大，建议使用第三方应用打开";
constexpr const char* kCannotPreview = "此文件不支持直接预览";
constexpr const char* kNoOtherApp = "您当前设备上没有可打开该文档的第三方App";

// An uncached file of 2 MiB or more while the internet goes through the
// mobile network.
bool needsMobileDataQuestion(const WorkFile& file);

// The file a reply's address names on this device, when it is one the app
// itself wrote: a regular file inside the download cache ("fileCache") or
// the chat's folder ("imCache"), symbolic links resolved. Anything else
// (another app's files, the app's database, "..") gives nothing.
std::optional<std::string> acceptedLocalFile(const std::string& urlStr);

struct DisplayPlan {
    // Too large to be read into memory: offered to another app instead.
    bool tooLarge = false;
    // The type the data is shown as. Pages (HTML, SVG, XML) show as plain
    // text: a file from someone else never runs scripts in the app.
    std::string mimeType;
};
DisplayPlan planDisplay(const std::string& path);

} // namespace filepreview
