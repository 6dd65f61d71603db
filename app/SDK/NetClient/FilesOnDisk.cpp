/*
 * Names, finds, loads and stores the app's files, and scales or draws pictures. Message ids go
 * through cacheFileNameForId before a chat picture path is built, so saving, loading and removing
 * meet at the same file. Bundle pictures pass two caches: bundleImage remembers by name which file
 * was found and its sliced form, and keptBundlePicture holds the decoded picture by path. Each
 * cache has its own mutex, held for lookups and stores but not while decoding. Upload scaling
 * works on the calling thread or in the background and delivers its result on the main thread.
 */
#include "SDK/NetClient/FilesOnDisk.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/MimeType.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/net/QueryEncoding.h"

namespace fs = std::filesystem;

namespace {

constexpr double kUploadLimit = 1500;
constexpr double kHalvingLimit = 3000;
constexpr int kMinimumAvatarSide = 16;
constexpr const char* kFallbackAvatarCharacter = "部";

std::string lastComponent(const std::string& url)
{
    // An address that ends in "/" gives an empty component here, not the one before the slash.
    const auto slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

// The first character (a whole UTF-8 sequence) that is not U+0020.
std::string firstCharacter(const std::string& name)
{
    const auto start = name.find_first_not_of(' ');
    if (start == std::string::npos)
        return kFallbackAvatarCharacter;
    // The lead byte tells how many bytes the character takes: "部" starts with 0xE9, so three are
    // kept. Cutting fewer would leave broken UTF-8. On a truncated name substr simply stops at the
    // end.
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(name[start]);
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    return name.substr(start, length);
}

std::shared_ptr<platform::Image> loadImageFile(const std::string& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return nullptr;
    return platform::Image::fromFile(path);
}

// Keeps the proportions and never enlarges. 2000 by 1000 gets the factor 0.75 and becomes 1500 by
// 750; 4000 by 3000 is halved to 2000 by 1500, so a halved picture can still be longer than 1500.
// At exactly 3000 both rules give 0.5. A null picture is passed through.
std::shared_ptr<platform::Image> scaledForUpload(const std::shared_ptr<platform::Image>& image)
{
    if (!image)
        return image;
    const auto size = image->size();
    if (size.width <= kUploadLimit && size.height <= kUploadLimit)
        return image;
    const float longer = static_cast<float>(std::max(size.width, size.height));
    const float factor = longer > kHalvingLimit ? 0.5f : static_cast<float>(kUploadLimit) / longer;
    return image->scaledTo({ size.width * factor, size.height * factor });
}

} // namespace

std::string cacheFileNameForId(const std::string& id)
{
    // These two would name the folder itself or its parent, so they get a fixed encoded form.
    if (id == "." || id == "..")
        return id == "." ? "%2E" : "%2E%2E";
    // A plain name keeps the name it always had. Every other one is
    // percent-encoded, and so is every plain-looking name that holds what an
    // encoding makes of "/", NUL or "%" (or is the form "." and ".." take):
    // "a%2Fb" would otherwise share the file of "a/b".
    const bool plain = id.find('/') == std::string::npos && id.find('\0') == std::string::npos
        && id.find("%2F") == std::string::npos && id.find("%00") == std::string::npos
        && id.find("%25") == std::string::npos && id != "%2E" && id != "%2E%2E";
    return plain ? id : platform::percentEncode(id);
}

std::string fileCacheDirectory()
{
    const std::string caches = platform::Sandbox::caches();
    // Without a caches folder the answer stays empty; appending anyway would give "/fileCache" at
    // the root of the file system.
    return caches.empty() ? "" : caches + "/fileCache";
}

std::string documentsSubdirectory(const std::string& name)
{
    const std::string documents = platform::Sandbox::documents();
    if (name.empty())
        return documents;
    const fs::path relative(name);
    if (relative.is_absolute())
        return "";
    // Refuses a ".." at any position, even in "a/../b", which would end up inside Documents again.
    for (const auto& step : relative)
        if (step == "..")
            return "";
    const std::string path = (fs::path(documents) / relative).string();
    std::error_code error;
    if (fs::is_directory(path, error))
        return path;
    // The link itself is examined, not its target, so a dangling link is also cleared out of the
    // way. A link to a directory has already been accepted by the check above.
    if (fs::exists(fs::symlink_status(path, error)))
        fs::remove(path, error);
    platform::Sandbox::createPrivateDirectories(path);
    return path;
}

bool localFileExists(const std::string& path)
{
    std::error_code error;
    // Does not follow links: a link whose target is gone still counts as existing. Directories
    // count too.
    return !path.empty() && fs::exists(fs::symlink_status(path, error));
}

std::int64_t localFileSize(const std::string& path)
{
    return QZClient::fileSizeAtPath(path);
}

std::string fileNameFromPath(const std::string& path)
{
    return QZClient::getFileNameFromPath(path);
}

std::string fileBaseName(const std::string& path)
{
    const std::string name = fileNameFromPath(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string fileExtensionOf(const std::string& text)
{
    const auto dot = text.rfind('.');
    return dot == std::string::npos ? "" : text.substr(dot + 1);
}

std::optional<std::string> mimeTypeOfFile(const std::string& path)
{
    if (!localFileExists(path))
        return std::nullopt;
    // The extension is taken from the file name alone, so a dot in a folder name, as in "a.b/c",
    // is not mistaken for one.
    return platform::mimeTypeForExtension(fileExtensionOf(fileNameFromPath(path)));
}

std::string chatImageCacheDirectory()
{
    return documentsSubdirectory(kChatImageFolder);
}

std::string chatImageCachePath(const std::string& messageId)
{
    return chatImageCacheDirectory() + "/" + cacheFileNameForId(messageId) + ".jpg";
}

std::string saveChatImage(const std::string& messageId, const platform::Image& image)
{
    const std::string path = chatImageCachePath(messageId);
    platform::AtomicFile::write(path, image.jpegData(kUploadJpegQuality));
    return path;
}

void removeChatImage(const std::string& messageId)
{
    std::error_code error;
    // With the error argument a missing file is no failure and nothing is thrown.
    fs::remove(chatImageCachePath(messageId), error);
}

std::shared_ptr<platform::Image> loadChatImage(const std::string& messageId)
{
    const std::string jpg = chatImageCachePath(messageId);
    // An existing ".jpg" settles the answer: if it can't be loaded, the ".png" is not tried.
    if (localFileExists(jpg))
        return loadImageFile(jpg);
    const std::string png = chatImageCacheDirectory() + "/" + cacheFileNameForId(messageId) + ".png";
    if (localFileExists(png))
        return loadImageFile(png);
    return nullptr;
}

std::string stripImageSizeSuffix(const std::string& url)
{
    const auto slash = url.rfind('/');
    if (slash == std::string::npos)
        return url;
    const std::string last = url.substr(slash + 1);
    // The match is case-sensitive and removes one component at most: "x/big/small" becomes
    // "x/big".
    if (last == "small" || last == "mid" || last == "big")
        return url.substr(0, slash);
    return url;
}

bool hasNoImageSizeSuffix(const std::string& url)
{
    const std::string last = platform::asciiLowercased(lastComponent(url));
    return last != "big" && last != "mid" && last != "small";
}

std::string resourceUrl(const std::string& resourceId)
{
    return ServerEnvironment::instance().urlForResourceId(resourceId);
}

namespace {

// A sliced picture's insets ("top left bottom right" in points, beside the
// picture as "<name>.slicing"): the picture stretches between them. Insets
// that are missing, malformed or larger than the picture leave it as it is.
std::shared_ptr<platform::Image> withBundleSlicing(std::shared_ptr<platform::Image> image, const std::string& base)
{
    if (!image)
        return image;
    auto path = platform::Bundle::main().pathForResource(base, "slicing");
    if (!path)
        return image;
    std::ifstream file(*path);
    double top = -1, left = -1, bottom = -1, right = -1;
    // All four numbers must be read and none may be negative; a short or garbled file fails the
    // extraction and the picture stays plain.
    if (!(file >> top >> left >> bottom >> right) || top < 0 || left < 0 || bottom < 0 || right < 0)
        return image;
    const auto size = image->size();
    // Something must remain between the insets to stretch: with a height of 20, insets of 10 and
    // 10 already count as too large.
    if (top + bottom >= size.height || left + right >= size.width)
        return image;
    return image->resizableImage({ top, left, bottom, right });
}

} // namespace

std::shared_ptr<platform::Image> keptBundlePicture(const std::string& path)
{
    struct Decoded {
        fs::file_time_type written;
        std::uintmax_t size = 0;
        std::shared_ptr<platform::Image> image;
    };
    // Kept past the end of main for a worker still decoding at exit.
    static auto& decodedLock = *new std::mutex;
    // Guarded by decodedLock. The date and size stored with each picture tell whether the file is
    // still the one that was decoded.
    static auto& decoded = *new std::unordered_map<std::string, Decoded>;
    std::error_code error;
    const auto written = fs::last_write_time(path, error);
    const auto size = error ? 0 : fs::file_size(path, error);
    // Without a date and size a kept picture could not be checked later, so this one is loaded
    // without being kept.
    if (error)
        return loadImageFile(path);
    {
        std::lock_guard hold(decodedLock);
        if (auto found = decoded.find(path);
            found != decoded.end() && found->second.written == written && found->second.size == size)
            return found->second.image;
    }
    // Decoded outside the lock so that other pictures need not wait. Two threads may decode the
    // same file at once; the later store wins. The date and size were read before decoding, so a
    // file replaced meanwhile no longer matches and is decoded again next time.
    auto image = loadImageFile(path);
    // Failures are not kept, so an unreadable file is tried again on the next call.
    if (image) {
        std::lock_guard hold(decodedLock);
        // The bundle holds a bounded set of pictures; a bound all the same.
        constexpr std::size_t kMostPictures = 256;
        // Empties the whole table instead of choosing a victim. Pictures already handed out live
        // on through their shared pointers.
        if (decoded.size() >= kMostPictures)
            decoded.clear();
        decoded[path] = { written, size, image };
    }
    return image;
}

std::shared_ptr<platform::Image> bundleImage(const std::string& name)
{
    // Where each name was found, and the picture made of it. Finding a name
    // again resolves up to three paths through every link, which cost a grid
    // of avatars more than its layout. The file found is still looked at, so
    // one replaced on disk is read again and one gone is looked for afresh;
    // at most once a second per name, as a screen of rows asks for the same
    // few dozens of times.
    struct Found {
        std::string path;
        std::shared_ptr<platform::Image> decoded;  // as kept for the path
        std::shared_ptr<platform::Image> image;    // with its slicing
        std::chrono::steady_clock::time_point checked;
    };
    static std::mutex foundLock;
    static std::map<std::string, Found> foundAt;
    constexpr auto kLookAgainAfter = std::chrono::seconds(1);
    std::optional<Found> known;
    {
        std::lock_guard hold(foundLock);
        if (auto at = foundAt.find(name); at != foundAt.end()) {
            // Within the second the sliced picture is returned without touching the disk.
            if (std::chrono::steady_clock::now() - at->second.checked < kLookAgainAfter)
                return at->second.image;
            // Copied out, so the file checks and decoding below run without the lock.
            known = at->second;
        }
    }
    // Stamps the entry with the current time, which starts a new second of rest for this name, and
    // returns the sliced picture.
    auto remember = [&](Found found) {
        found.checked = std::chrono::steady_clock::now();
        std::lock_guard hold(foundLock);
        foundAt[name] = found;
        return found.image;
    };
    const std::string base = fileBaseName(name);
    if (known) {
        // The same decoded picture means the file is as it was.
        auto decoded = keptBundlePicture(known->path);
        // keptBundlePicture returns the very same object while date and size match, so comparing
        // pointers is enough and the sliced form can be reused. After its table was emptied the
        // pointer differs, and the slicing is merely done again.
        if (decoded && decoded == known->decoded)
            return remember(*known);
        // Another picture at the same path: only the slicing is redone. When nothing could be
        // loaded, control falls through to the full search.
        if (decoded)
            return remember({ known->path, decoded, withBundleSlicing(decoded, base), {} });
    }
    std::string type = fileExtensionOf(name);
    if (type.empty())
        type = "png";
    static const char* const suffixes[] = { "@3x", "@2x", "" };
    for (const char* suffix : suffixes) {
        auto path = platform::Bundle::main().pathForResource(base + suffix, type);
        std::error_code error;
        if (!path || !fs::is_regular_file(*path, error))
            continue;
        auto decoded = keptBundlePicture(*path);
        // The first file found ends the search even if it can't be decoded. Nothing is remembered
        // then, so the next call searches again.
        if (!decoded)
            return nullptr;
        return remember({ *path, decoded, withBundleSlicing(decoded, base), {} });
    }
    return nullptr;
}

void scaleImageForUpload(const std::shared_ptr<platform::Image>& image,
                         const std::function<void(std::shared_ptr<platform::Image>)>& callback)
{
    if (!callback)
        return;
    auto result = scaledForUpload(image);
    // Waits, so the callback has finished when this function returns.
    performBlockOnMainThreadWaitUntilDone([callback, result] { callback(result); }, true);
}

void scaleImageForUploadAsync(const std::shared_ptr<platform::Image>& image,
                              std::function<void(std::shared_ptr<platform::Image>)> callback)
{
    if (!callback)
        return;
    // The task holds its own references to the picture and the callback, so the caller may let go
    // of both at once.
    performBlockOnBackground([image, callback = std::move(callback)] {
        auto result = scaledForUpload(image);
        // Does not wait: the background thread is free while the callback is queued for main.
        performBlockOnMainThreadWaitUntilDone([callback, result] { callback(result); }, false);
    });
}

std::shared_ptr<platform::Image> letterAvatarImage(const std::string& name, int width, int height)
{
    if (width < kMinimumAvatarSide || height < kMinimumAvatarSide)
        return nullptr;
    const double w = width;
    const double h = height;
    platform::Canvas canvas({ w, h }, platform::Screen::main().scale());
    canvas.fillRect({ 0, 0, w, h }, platform::Color::rgb(40, 64, 84));
    // The letter's size follows the height alone: 100 high gives a 55 point font. The text box is
    // one line high and centred vertically, and the drawing call centres the letter across the
    // width.
    const auto font = platform::Font::systemFont(h * 0.55);
    const double lineHeight = font.lineHeight();
    canvas.drawText(firstCharacter(name), { 0, (h - lineHeight) / 2, w, lineHeight }, font,
                    platform::Color::whiteColor(), platform::TextAlignment::Center, 0,
                    platform::LineBreakMode::CharWrap);
    return canvas.makeImage();
}

std::shared_ptr<platform::Image> sharedPlaceholderImage()
{
    // Looked up once, on the first call; that result, even nullptr, stays for the life of the
    // process.
    static const std::shared_ptr<platform::Image> image = bundleImage("placeholder.png");
    return image;
}

std::shared_ptr<platform::Image> sharedDefaultAvatar()
{
    static const std::shared_ptr<platform::Image> image = bundleImage("man100.png");
    return image;
}

void setAvatarImageUrl(RemoteImageTarget* target, const std::string& url)
{
    if (!target)
        return;
    // Set before the address, so the target already has a picture to show while loading. An empty
    // address leaves it with this one. The name has no extension, so bundleImage looks for a
    // "png".
    target->setDefaultImage(bundleImage("man100"));
    if (!url.empty())
        target->setImageURL(url + "/small");
}
