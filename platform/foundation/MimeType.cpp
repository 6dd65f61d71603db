/*
 * Finds a media type by looking the extension up in a fixed table. The path version only cuts out
 * the extension and passes it on, so both share one fallback for unknown types.
 */
#include "platform/foundation/MimeType.h"

#include <utility>

#include "platform/foundation/Utf16.h"

namespace platform {

namespace {

// Searched from the top with an exact comparison against a lower-cased extension, so new keys must
// be lower case and without the dot.
constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
    { "html", "text/html" }, { "htm", "text/html" }, { "xhtml", "application/xhtml+xml" }, { "txt", "text/plain" },
    { "log", "text/plain" }, { "csv", "text/csv" }, { "xml", "application/xml" }, { "json", "application/json" },
    { "pdf", "application/pdf" }, { "zip", "application/zip" }, { "rtf", "application/rtf" },
    { "doc", "application/msword" }, { "xls", "application/vnd.ms-excel" }, { "ppt", "application/vnd.ms-powerpoint" },
    { "docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
    { "xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" },
    { "pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation" },
    { "pages", "application/vnd.apple.pages" }, { "numbers", "application/vnd.apple.numbers" },
    { "key", "application/vnd.apple.keynote" },
    { "png", "image/png" }, { "jpg", "image/jpeg" }, { "jpeg", "image/jpeg" }, { "gif", "image/gif" }, { "bmp", "image/bmp" },
    { "mp3", "audio/mpeg" }, { "m4a", "audio/mp4" }, { "wav", "audio/x-wav" }, { "aac", "audio/aac" },
    { "caf", "audio/x-caf" }, { "amr", "audio/amr" },
    { "mp4", "video/mp4" }, { "mov", "video/quicktime" }, { "m4v", "video/x-m4v" },
};

} // namespace

std::string mimeTypeForExtension(std::string_view extension)
{
    const std::string ext = asciiLowercased(extension);
    for (auto& [e, type] : kTypes)
        if (ext == e)
            return std::string(type);
    return "application/octet-stream";
}

std::string mimeTypeForPath(std::string_view path)
{
    // Cutting at the last slash first keeps a dot in a folder name from counting: "v1.2/readme"
    // has no extension.
    std::string_view name = path.substr(path.find_last_of('/') == std::string_view::npos ? 0 : path.find_last_of('/') + 1);
    auto dot = name.find_last_of('.');
    // A leading dot marks a hidden file, not an extension, so ".zip" gets the fallback type.
    // Otherwise the last dot decides: "a.tar.zip" is looked up as "zip".
    if (dot == std::string_view::npos || dot == 0)
        return mimeTypeForExtension({});
    return mimeTypeForExtension(name.substr(dot + 1));
}

} // namespace platform
