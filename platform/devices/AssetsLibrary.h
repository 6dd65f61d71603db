#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/devices/AssetsGroup.h"

namespace platform {

// Posted on the main loop after each change of the library; the user info's
// kAssetsLibraryUpdatedAssetGroupsKey lists the addresses of the groups whose
// assets changed.
constexpr const char* kAssetsLibraryChangedNotification = "ALAssetsLibraryChangedNotification";
constexpr const char* kAssetsLibraryUpdatedAssetGroupsKey = "ALAssetLibraryUpdatedAssetGroupsKey";

// The older framework's view of the photo library (below system version 8):
// groups by type bits and assets by address. Answers come later on the main
// loop, as the framework's do.
class AssetsLibrary {
public:
    // Called once per group, then once with nullptr when the enumeration ends.
    using GroupBlock = std::function<void(const std::shared_ptr<AssetsGroup>& group, bool& stop)>;
    using FailureBlock = std::function<void(const std::string& error)>;
    using AssetResult = std::function<void(const std::shared_ptr<AssetsLibraryAsset>& asset)>;

    AssetsLibrary() = default;
    AssetsLibrary(const AssetsLibrary&) = delete;
    AssetsLibrary& operator=(const AssetsLibrary&) = delete;

    // The groups of every type in `types`, in the library's order. Fails when
    // the app may not read the library.
    void enumerateGroupsWithTypes(unsigned types, GroupBlock block, FailureBlock failure);
    // The asset at the address; nullptr for an address it cannot resolve,
    // such as that of an asset only in the photo stream.
    void assetForURL(const std::string& url, AssetResult result, FailureBlock failure);
};

} // namespace platform
