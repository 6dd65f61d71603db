#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Image;
}

// The app's folders and files, and the pictures it keeps or prepares for
// upload. Path and file functions are safe on any thread.

// An id from data as one file name of a cache folder: never a path, and one
// file per id. Plain names stay as they are; others are percent-encoded.
std::string cacheFileNameForId(const std::string& id);
// Caches/fileCache (only the path; its users create it).
std::string fileCacheDirectory();
// The folder `name` inside Documents, created when needed (a plain file in
// its place is replaced); Documents itself for "". A name that would lead out
// of Documents (absolute, or with a ".." step) gives "".
std::string documentsSubdirectory(const std::string& name);
bool localFileExists(const std::string& path);
// Bytes; 0 when nothing is there.
std::int64_t localFileSize(const std::string& path);
// The last non-empty path component; the whole text without "/".
std::string fileNameFromPath(const std::string& path);
// The file name without its last extension ("a.b.c" gives "a.b", ".x" gives "").
std::string fileBaseName(const std::string& path);
// The text after the last "."; "" without one.
std::string fileExtensionOf(const std::string& text);
// By the file's extension; nothing when no file is at the path.
std::optional<std::string> mimeTypeOfFile(const std::string& path);

// Chat pictures: Documents/imCache/<message id>.jpg, the id as
// cacheFileNameForId gives it.
std::string chatImageCacheDirectory();
std::string chatImageCachePath(const std::string& messageId);
// Writes the picture as JPEG (quality 0.6), atomically; returns the path.
std::string saveChatImage(const std::string& messageId, const platform::Image& image);
void removeChatImage(const std::string& messageId);
// The ".jpg" picture, else the ".png" one, else nullptr.
std::shared_ptr<platform::Image> loadChatImage(const std::string& messageId);

// Size variants of server pictures ("/big", "/mid", "/small", "/mini").
// Drops a last component of exactly "small", "mid" or "big".
std::string stripImageSizeSuffix(const std::string& url);
// False when the last component, lower-cased, is "big", "mid" or "small".
bool hasNoImageSizeSuffix(const std::string& url);
// The full address of a server resource (the file base followed by the id).
std::string resourceUrl(const std::string& resourceId);

// A picture of the main bundle, "@3x" then "@2x" then plain; "png" when the
// name has no extension. A sliced picture comes stretchable.
std::shared_ptr<platform::Image> bundleImage(const std::string& name);
// The picture file at a path of the bundle, decoded once for the process:
// the bundle does not change while the app runs, and every screen with a
// default avatar or placeholder asks for the same few again. A file
// replaced on disk (another date or size) is decoded again; nullptr when it
// can't be read.
std::shared_ptr<platform::Image> keptBundlePicture(const std::string& path);
// Longer side above 1500: scaled to 1500 (above 3000: halved). The callback
// runs on the main thread (waited for from other threads).
void scaleImageForUpload(const std::shared_ptr<platform::Image>& image,
                         const std::function<void(std::shared_ptr<platform::Image>)>& callback);
// The same on a background thread; the callback still runs on main.
void scaleImageForUploadAsync(const std::shared_ptr<platform::Image>& image,
                              std::function<void(std::shared_ptr<platform::Image>)> callback);
// The first non-space character of the name in white on the avatar colour;
// "部" for a blank name; nullptr below 16 by 16.
std::shared_ptr<platform::Image> letterAvatarImage(const std::string& name, int width, int height);
std::shared_ptr<platform::Image> sharedPlaceholderImage();
std::shared_ptr<platform::Image> sharedDefaultAvatar();

// What a view that loads its picture from an address (the media kit's
// remote-picture button and image view) offers for avatars: the address, and
// optionally a picture to show until it arrives.
class RemoteImageTarget {
public:
    virtual ~RemoteImageTarget() = default;
    virtual void setImageURL(const std::string& url) = 0;
    virtual void setDefaultImage(const std::shared_ptr<platform::Image>&) { }
};
// The bundle's "man100" as the default, then the small variant of the
// address ("<url>/small") when there is an address.
void setAvatarImageUrl(RemoteImageTarget* target, const std::string& url);

constexpr const char* kChatImageFolder = "imCache";
constexpr double kUploadJpegQuality = 0.6;
