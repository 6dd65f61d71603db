#pragma once
#include <cstdint>
#include <optional>

namespace platform {

// The codes of the photo framework (system version 8 on) and of the older
// assets library, as the app stores and compares them.

enum class AssetMediaType : long { Unknown = 0, Image = 1, Video = 2, Audio = 3 };

// Bits of an asset's media subtypes.
constexpr std::uint64_t kAssetMediaSubtypePhotoPanorama = 1u << 0;
constexpr std::uint64_t kAssetMediaSubtypeVideoHighFrameRate = 1u << 17;

enum class AssetCollectionType : long { Album = 1, SmartAlbum = 2 };

// Collection subtypes.
constexpr long kAssetCollectionSubtypeAlbumRegular = 2;
constexpr long kAssetCollectionSubtypeAlbumMyPhotoStream = 100;
constexpr long kAssetCollectionSubtypeSmartAlbumPanoramas = 201;
constexpr long kAssetCollectionSubtypeSmartAlbumVideos = 202;
constexpr long kAssetCollectionSubtypeSmartAlbumBursts = 207;
constexpr long kAssetCollectionSubtypeSmartAlbumUserLibrary = 209;
constexpr long kAssetCollectionSubtypeAny = 0x7fffffff;

enum class ImageContentMode { AspectFit, AspectFill };

// Asset-group type bits of the assets library.
constexpr unsigned kAssetsGroupLibrary = 1u << 0;
constexpr unsigned kAssetsGroupAlbum = 1u << 1;
constexpr unsigned kAssetsGroupEvent = 1u << 2;
constexpr unsigned kAssetsGroupFaces = 1u << 3;
constexpr unsigned kAssetsGroupSavedPhotos = 1u << 4;
constexpr unsigned kAssetsGroupPhotoStream = 1u << 5;
constexpr unsigned kAssetsGroupAll = 0xffffffffu;

// What a fetch of assets keeps: the predicate "mediaType == %ld", or all.
struct FetchOptions {
    std::optional<AssetMediaType> mediaType;
};

} // namespace platform
