/*
 * Turns an attachment's dictionary into fields and derives its extension, type code, icon name and
 * cache path from them. The constructor reads the texts through textOf and hands the name to
 * setName, which keeps extension and type in step with it. cachePath is built afresh from the id
 * and extension, so changing either also changes where hasCached looks.
 */
#include "files/WorkFile.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/StringToNumber.h"

#include <algorithm>
#include <cctype>

namespace {

std::string textOf(const Json& dict, const char* key)
{
    if (!dict.is_object())
        return {};
    auto it = dict.find(key);
    return it != dict.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The text after the last "." (the whole name without one), trimmed and
// lower-cased; nothing for an empty name.
std::string extensionOf(const std::string& name)
{
    if (name.empty())
        return {};
    // "Report.PDF " gives "pdf", "a.tar.gz" gives "gz", and "name." gives "".
    const auto dot = name.rfind('.');
    std::string piece = dot == std::string::npos ? name : name.substr(dot + 1);
    // The unsigned char parameter matters: std::isspace is undefined for negative values, which
    // bytes of UTF-8 names can be.
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!piece.empty() && isSpace(piece.back()))
        piece.pop_back();
    piece.erase(piece.begin(), std::find_if_not(piece.begin(), piece.end(), isSpace));
    std::transform(piece.begin(), piece.end(), piece.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return piece;
}

} // namespace

WorkFile::WorkFile(const Json& dict)
    : QZModel(dict)
    , imageUrlStr_(textOf(dict, "imageUrl"))
    , urlStr_(textOf(dict, "url"))
    , fileId_(textOf(dict, "id"))
    , descriptionStr_(textOf(dict, "description"))
    , rawDict_(dict)
{
    setName(textOf(dict, "name"));
    length_ = longLongValue(textOf(dict, "length"));
}

void WorkFile::setName(std::string v)
{
    name_ = std::move(v);
    // Reads name_, since v has been moved from; the type needs the new extension, so it comes
    // last.
    postFix_ = extensionOf(name_);
    type_ = typeFromString(postFix_);
}

const Json& WorkFile::rawDict() const
{
    return rawDict_;
}

std::int32_t WorkFile::typeFromString(const std::string& ext)
{
    // Matches whole lower-case texts only. A dotless name "pdf" also gets kPdf, because
    // extensionOf returns the whole name.
    static const std::pair<const char*, std::int32_t> table[] = {
        { "doc", kDoc }, { "docx", kDoc }, { "ppt", kPpt }, { "pptx", kPpt }, { "xls", kXls },
        { "xlsx", kXls }, { "pdf", kPdf }, { "txt", kTxt }, { "rtf", kRtf }, { "key", kKeynote },
        { "numbers", kNumbers }, { "pages", kPages }, { "zip", kZip }, { "rar", kRar },
        { "jpg", kPhoto }, { "png", kPhoto },
    };
    for (const auto& [extension, code] : table)
        if (ext == extension)
            return code;
    return kUnknown;
}

std::string WorkFile::getIconFilePath(const WorkFile& file)
{
    // Indexed by type code, so the order must follow the enum in the header: code 3, kPhoto, picks
    // "photo.png". The table in typeFromString has no kFolder; that code comes through setType,
    // which takes any number, hence the range check below.
    static const char* const icons[] = { "doc.png", "xls.png", "pdf.png", "photo.png", "ppt.png",
        "rtf.png", "unknown.png", "zip.png", "rar.png", "txt.png", "pages.png", "numbers.png",
        "keynote.png", "oafolder.png" };
    const auto code = file.type();
    return code >= 0 && code < static_cast<std::int32_t>(std::size(icons)) ? icons[code] : "";
}

std::string WorkFile::cachePath() const
{
    return fileCacheDirectory() + "/" + cacheFileNameForId(fileId_ + "." + postFix_);
}

bool WorkFile::hasCached() const
{
    return localFileExists(cachePath());
}
