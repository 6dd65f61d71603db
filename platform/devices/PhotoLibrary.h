#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/devices/PhotoAsset.h"
#include "platform/devices/PhotoAssetCollection.h"
#include "platform/devices/PhotoChange.h"
#include "platform/devices/PhotoLibraryState.h"
#include "platform/foundation/CaptureDevice.h"
#include "platform/graphics/Color.h"

namespace platform {

// The device's photo library, shared by both frameworks that read it: the
// photo framework (collections, fetch results, image managers) and the older
// assets library (groups and asset addresses). It starts empty and readable;
// tests seed it with albums and assets and change it while screens watch.
// Every change reaches the registered observers on a background thread and
// the assets library's change notification on the main loop.
class PhotoLibrary {
public:
    static PhotoLibrary& shared();

    PhotoLibrary(const PhotoLibrary&) = delete;
    PhotoLibrary& operator=(const PhotoLibrary&) = delete;

    static AuthorizationStatus authorizationStatus();
    // Asks the user once, as the system does, while the status is not
    // determined (an alert over the key window's top screen); the answer
    // becomes the status. The handler gets the status on the main loop.
    static void requestAuthorization(std::function<void(AuthorizationStatus)> handler);

    void registerChangeObserver(const std::shared_ptr<PhotoLibraryChangeObserver>& observer);
    void unregisterChangeObserver(const PhotoLibraryChangeObserver* observer);

    // The library as it is now (also when the app may not read it).
    std::shared_ptr<const PhotoLibraryState> state() const;

    // The pictures the device holds on disk, as its camera roll: every JPEG
    // of the folder (by name) goes into the "相机胶卷" album, a panorama into
    // "全景照片" as well. A folder that does not exist yet (the device's
    // first run) is made and filled with a few sample pictures of different
    // sizes, one portrait and one panorama. Files it writes are 0600. Returns
    // the number of pictures added; files that are no JPEG are skipped.
    std::size_t addPicturesFromFolder(const std::string& folder);

    // --- Test hooks: seeding and changing the library ---
    static void setAuthorizationStatus(AuthorizationStatus status);
    // Empty, readable, and nobody watching.
    void reset();
    std::shared_ptr<PhotoAssetCollection> addCollection(AssetCollectionType type, long subtype, std::string title);
    // The first collection of the subtype; nullptr when there is none.
    std::shared_ptr<PhotoAssetCollection> collectionWithSubtype(long subtype) const;
    // Appended to the library and to the end of each album given.
    std::shared_ptr<PhotoAsset> addAsset(PhotoAsset::Seed seed,
        const std::vector<std::shared_ptr<PhotoAssetCollection>>& albums);
    void removeAsset(const std::string& localIdentifier);
    // The asset gets the seed and a new revision.
    void updateAsset(const std::string& localIdentifier, PhotoAsset::Seed seed);
    // Within one album, from one position to another.
    void moveAsset(const std::shared_ptr<PhotoAssetCollection>& album, std::size_t from, std::size_t to);
    // The changes made inside reach the observers as one change.
    void performChanges(const std::function<void()>& changes);

    // Seeds: a photo of one colour (real JPEG bytes) and a video whose
    // poster frame is such a photo.
    static PhotoAsset::Seed photoSeed(int pixelWidth, int pixelHeight, Color color, std::optional<double> creationDate);
    static PhotoAsset::Seed videoSeed(double duration, std::uint64_t mediaSubtypes, std::optional<double> creationDate);

private:
    PhotoLibrary() = default;
    template <class F> void change(std::set<std::string> touchedAlbums, F&& edit);
    void report(std::shared_ptr<const PhotoLibraryState> after, std::set<std::string> touchedAlbums);

    mutable std::mutex m_;
    std::shared_ptr<const PhotoLibraryState> state_ = std::make_shared<PhotoLibraryState>();
    std::vector<std::weak_ptr<PhotoLibraryChangeObserver>> observers_;
    std::set<std::string> pendingAlbums_;
    int batchDepth_ = 0;
    bool pending_ = false;
    unsigned long long nextId_ = 1;
};

} // namespace platform
