/*
 * Gives video assets a file on disk, made on demand in the temporary folder. The content is a
 * small QuickTime frame around generated bytes, sized by the asset's duration. The size can be
 * computed without writing the file, and that same size decides whether an existing file is
 * reused. A helper adds a sample video to the library.
 */
#include "platform/devices/VideoFiles.h"

#include "platform/devices/PhotoAsset.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/devices/PhotoTypes.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Sandbox.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>

namespace platform {

namespace {

// A second of the sample movie: small enough to upload in a few chunks,
// large enough that a longer video takes more than one.
constexpr std::size_t kMovieBytesPerSecond = 24 * 1024;

// Most significant byte first, as QuickTime sizes are stored: 20 becomes 0, 0, 0, 20.
std::string bigEndian32(std::uint32_t v)
{
    return { char(v >> 24), char(v >> 16), char(v >> 8), char(v) };
}

// Rounds up to whole seconds with a minimum of one: 2.3 seconds count as 3 and give 73728 bytes,
// and a zero duration still gives 24576.
std::size_t mediaBytes(const PhotoAsset& asset)
{
    const double seconds = std::max(1.0, std::ceil(asset.duration()));
    return static_cast<std::size_t>(seconds) * kMovieBytesPerSecond;
}

// "ftyp" with the QuickTime brand, then "mdat" holding bytes that follow
// from the identifier.
std::string movieBytes(const PhotoAsset& asset)
{
    // The size counts itself: five fields of 4 bytes make 20.
    std::string movie = bigEndian32(20) + "ftypqt  " + bigEndian32(0x20050300) + "qt  ";
    const std::size_t media = mediaBytes(asset);
    movie += bigEndian32(static_cast<std::uint32_t>(media + 8)) + "mdat";
    // The low bit is forced on because the shift-and-xor steps below would stay at zero forever if
    // they started there.
    std::uint32_t state = static_cast<std::uint32_t>(std::hash<std::string> {}(asset.localIdentifier())) | 1u;
    movie.reserve(movie.size() + media);
    for (std::size_t i = 0; i < media; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        movie.push_back(static_cast<char>(state & 0xff));
    }
    return movie;
}

// Characters other than letters, digits and hyphens become underscores, so a slash cannot turn
// into a folder: "a/b" at revision 2 gives video-a_b-r2.mov. The revision gives an updated asset a
// new file.
std::string fileNameOf(const PhotoAsset& asset)
{
    std::string name;
    for (char c : asset.localIdentifier())
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
    return "video-" + name + "-r" + std::to_string(asset.revision()) + ".mov";
}

} // namespace

std::size_t videoFileSize(const PhotoAsset& asset)
{
    if (asset.mediaType() != AssetMediaType::Video)
        return 0;
    // The 20-byte ftyp block and the 8-byte mdat header come before the media. This must match
    // what movieBytes builds, or the file would be rewritten on each request.
    return 28 + mediaBytes(asset);
}

std::optional<std::string> videoFileForAsset(const PhotoAsset& asset)
{
    if (asset.mediaType() != AssetMediaType::Video)
        return std::nullopt;
    const std::string path = Sandbox::tmp() + "/" + fileNameOf(asset);
    // Only the size is compared, so a file of another length is written anew.
    if (auto existing = AtomicFile::read(path); existing && existing->size() == videoFileSize(asset))
        return path;
    if (!AtomicFile::write(path, movieBytes(asset), 0600, nullptr, false))
        return std::nullopt;
    return path;
}

std::string addSampleVideo(PhotoLibrary& library, double duration)
{
    std::string id;
    // Grouped so that a newly made album and its video reach the observers as one change.
    library.performChanges([&] {
        auto roll = library.collectionWithSubtype(kAssetCollectionSubtypeSmartAlbumUserLibrary);
        // The camera roll is made only when absent, so further samples join the same album.
        if (!roll)
            roll = library.addCollection(AssetCollectionType::SmartAlbum, kAssetCollectionSubtypeSmartAlbumUserLibrary, "相机胶卷");
        // Without an asset the identifier stays empty, which is what the caller then gets.
        if (auto asset = library.addAsset(PhotoLibrary::videoSeed(duration, 0, std::nullopt), { roll }))
            id = asset->localIdentifier();
    });
    return id;
}

} // namespace platform
