/*
 * Keeps the photo library as a snapshot that is replaced, not altered, at each edit. The editing
 * methods go through change(), which copies the current state, edits the copy under the lock and
 * publishes it; report() then tells the observers on a background queue and posts a notification
 * on the main loop. performChanges() holds reports back so that a group of edits is announced
 * once. The rest makes seeds for assets and fills the library from a folder of JPEG files.
 */
#include "platform/devices/PhotoLibrary.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/devices/AssetsGroup.h"
#include "platform/devices/AssetsLibrary.h"
#include "platform/devices/FetchResult.h"
#include "platform/graphics/JpegHeader.h"
#include "platform/devices/SamplePictures.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"

namespace platform {

namespace {
// Atomic and apart from the library's lock, so the status can be read from any thread without
// waiting for an edit.
std::atomic<AuthorizationStatus> photoLibraryAuthorization { AuthorizationStatus::Authorized };
}

PhotoLibrary& PhotoLibrary::shared()
{
    static PhotoLibrary* library = new PhotoLibrary();
    return *library;
}

AuthorizationStatus PhotoLibrary::authorizationStatus()
{
    return photoLibraryAuthorization.load();
}

void PhotoLibrary::setAuthorizationStatus(AuthorizationStatus status)
{
    photoLibraryAuthorization.store(status);
}

// Without authorisation callers get an empty library, not an error. The status is checked on each
// call, so a snapshot obtained earlier stays readable after permission goes.
std::shared_ptr<const PhotoLibraryState> readablePhotoLibraryState()
{
    if (PhotoLibrary::authorizationStatus() != AuthorizationStatus::Authorized)
        return std::make_shared<PhotoLibraryState>();
    return PhotoLibrary::shared().state();
}

void PhotoLibrary::registerChangeObserver(const std::shared_ptr<PhotoLibraryChangeObserver>& observer)
{
    std::lock_guard lock(m_);
    // Held weakly: registering does not keep an observer alive.
    observers_.push_back(observer);
}

void PhotoLibrary::unregisterChangeObserver(const PhotoLibraryChangeObserver* observer)
{
    std::lock_guard lock(m_);
    // Entries whose observer has already gone are swept out along with the one asked for.
    std::erase_if(observers_, [observer](const auto& weak) {
        auto strong = weak.lock();
        return !strong || strong.get() == observer;
    });
}

// The caller may read the snapshot without the lock for as long as it likes, since later edits
// publish a new object.
std::shared_ptr<const PhotoLibraryState> PhotoLibrary::state() const
{
    std::lock_guard lock(m_);
    return state_;
}

// Starts afresh without a report. The id counter is left alone, so identifiers from before the
// reset are not given out again.
void PhotoLibrary::reset()
{
    std::lock_guard lock(m_);
    state_ = std::make_shared<PhotoLibraryState>();
    observers_.clear();
    pendingAlbums_.clear();
    pending_ = false;
    batchDepth_ = 0;
    photoLibraryAuthorization.store(AuthorizationStatus::Authorized);
}

// The common path of every edit. The edit runs with m_ held and must work on the state it is
// given, not call methods that lock m_ again. It receives the album set by reference because
// removals and updates learn only while editing which albums they touch.
template <class F>
void PhotoLibrary::change(std::set<std::string> touchedAlbums, F&& edit)
{
    std::shared_ptr<const PhotoLibraryState> after;
    {
        std::lock_guard lock(m_);
        // Assets are held by pointer, so the copy shares them and their JPEG data; only the lists
        // are duplicated.
        auto next = std::make_shared<PhotoLibraryState>(*state_);
        edit(*next, touchedAlbums);
        state_ = next;
        // Inside a batch the new state is visible at once, but its report waits; the touched
        // albums are merged for performChanges() to send.
        if (batchDepth_ > 0) {
            pending_ = true;
            pendingAlbums_.insert(touchedAlbums.begin(), touchedAlbums.end());
            return;
        }
        after = state_;
    }
    // Called after the lock is released, since report() takes it again for the observer list.
    report(std::move(after), std::move(touchedAlbums));
}

// Runs a group of edits and reports them once. Batches may nest: an inner one takes the depth from
// 2 to 1 and stays silent, the outer one reaches 0 and reports. The depth belongs to the library,
// not to a thread, so an edit made elsewhere meanwhile joins the batch.
void PhotoLibrary::performChanges(const std::function<void()>& changes)
{
    {
        std::lock_guard lock(m_);
        ++batchDepth_;
    }
    // Run without the lock, because each edit inside takes it for itself.
    changes();
    std::shared_ptr<const PhotoLibraryState> after;
    std::set<std::string> albums;
    {
        std::lock_guard lock(m_);
        // A batch that edited nothing leaves pending_ false and sends no report.
        if (--batchDepth_ > 0 || !pending_)
            return;
        pending_ = false;
        // The swap takes the collected albums and leaves the set empty for the next batch.
        albums.swap(pendingAlbums_);
        after = state_;
    }
    report(std::move(after), std::move(albums));
}

// Announces one published state in two ways: to the registered observers, and to users of the
// older assets library through a notification naming the touched albums.
void PhotoLibrary::report(std::shared_ptr<const PhotoLibraryState> after, std::set<std::string> touchedAlbums)
{
    std::vector<std::weak_ptr<PhotoLibraryChangeObserver>> observers;
    {
        std::lock_guard lock(m_);
        // Copied so that observers are called without the lock and may register, unregister or
        // edit from their callback.
        observers = observers_;
    }
    if (!observers.empty()) {
        auto change = std::make_shared<PhotoChange>(std::move(after));
        DispatchQueue::global().async([observers = std::move(observers), change] {
            for (const auto& weak : observers) {
                auto observer = weak.lock();
                if (!observer)
                    continue;
                observer->photoLibraryDidChange(*change);
                // Observers are screens: if this was the last hold on one, it
                // must end on the main thread, not here.
                RunLoop::main().post([observer = std::move(observer)] { });
            }
        });
    }
    Json groups = Json::array();
    // An edit that touched no album, such as adding a collection, still posts the notification,
    // with an empty list.
    for (const auto& id : touchedAlbums)
        groups.push_back(AssetsGroup::urlForCollection(id));
    RunLoop::main().post([groups = std::move(groups)] {
        NotificationCenter::defaultCenter().post(kAssetsLibraryChangedNotification, nullptr,
            Json { { kAssetsLibraryUpdatedAssetGroupsKey, groups } });
    });
}

std::shared_ptr<PhotoAssetCollection> PhotoLibrary::addCollection(AssetCollectionType type, long subtype, std::string title)
{
    std::shared_ptr<PhotoAssetCollection> made;
    // The edit runs before change() returns, so capturing locals by reference is sound and made is
    // filled in by then.
    change({}, [&](PhotoLibraryState& s, std::set<std::string>&) {
        made = std::make_shared<PhotoAssetCollection>("album-" + std::to_string(nextId_++), type, subtype, std::move(title));
        s.albums.push_back({ made, {} });
    });
    return made;
}

// Gives the first match in library order, or null when there is none.
std::shared_ptr<PhotoAssetCollection> PhotoLibrary::collectionWithSubtype(long subtype) const
{
    auto s = state();
    for (const auto& a : s->albums)
        if (a.collection->assetCollectionSubtype() == subtype)
            return a.collection;
    return nullptr;
}

std::shared_ptr<PhotoAsset> PhotoLibrary::addAsset(PhotoAsset::Seed seed,
    const std::vector<std::shared_ptr<PhotoAssetCollection>>& albums)
{
    // A set, so an album passed twice receives the asset once; null entries are passed over.
    std::set<std::string> touched;
    for (const auto& a : albums)
        if (a)
            touched.insert(a->localIdentifier());
    std::shared_ptr<PhotoAsset> made;
    change(touched, [&](PhotoLibraryState& s, std::set<std::string>& t) {
        made = std::make_shared<PhotoAsset>("asset-" + std::to_string(nextId_++), std::move(seed));
        s.assets.push_back(made);
        // Albums are matched by identifier within the state being edited; one the library does not
        // hold is ignored.
        for (auto& album : s.albums)
            if (t.count(album.collection->localIdentifier()))
                album.assetIds.push_back(made->localIdentifier());
    });
    return made;
}

void PhotoLibrary::removeAsset(const std::string& localIdentifier)
{
    change({}, [&](PhotoLibraryState& s, std::set<std::string>& t) {
        std::erase_if(s.assets, [&](const auto& a) { return a->localIdentifier() == localIdentifier; });
        // The identifier must leave the album lists as well as the assets. Only albums that really
        // held it are reported as touched.
        for (auto& album : s.albums)
            if (std::erase(album.assetIds, localIdentifier) > 0)
                t.insert(album.collection->localIdentifier());
    });
}

void PhotoLibrary::updateAsset(const std::string& localIdentifier, PhotoAsset::Seed seed)
{
    change({}, [&](PhotoLibraryState& s, std::set<std::string>& t) {
        // The asset is replaced by a new object with the next revision, for example 2 becomes 3,
        // while older snapshots keep the previous one. Albums refer to it by identifier, so their
        // lists stay as they are and are only reported.
        for (auto& a : s.assets)
            if (a->localIdentifier() == localIdentifier)
                a = std::make_shared<PhotoAsset>(localIdentifier, std::move(seed), a->revision() + 1);
        for (const auto& album : s.albums)
            if (std::find(album.assetIds.begin(), album.assetIds.end(), localIdentifier) != album.assetIds.end())
                t.insert(album.collection->localIdentifier());
    });
}

// The target is the position the asset has afterwards: moving 0 to 2 in A B C D first leaves B C
// D, then gives B C A D.
void PhotoLibrary::moveAsset(const std::shared_ptr<PhotoAssetCollection>& album, std::size_t from, std::size_t to)
{
    if (!album)
        return;
    change({ album->localIdentifier() }, [&](PhotoLibraryState& s, std::set<std::string>&) {
        for (auto& a : s.albums) {
            // Both positions must exist before the move. With four assets 3 is the highest target,
            // which is the end of the list once the asset is taken out, so the insert is in range.
            if (a.collection != album || from >= a.assetIds.size() || to >= a.assetIds.size())
                continue;
            std::string id = a.assetIds[from];
            a.assetIds.erase(a.assetIds.begin() + static_cast<std::ptrdiff_t>(from));
            a.assetIds.insert(a.assetIds.begin() + static_cast<std::ptrdiff_t>(to), std::move(id));
        }
    });
}

PhotoAsset::Seed PhotoLibrary::photoSeed(int pixelWidth, int pixelHeight, Color color, std::optional<double> creationDate)
{
    PhotoAsset::Seed seed;
    seed.mediaType = AssetMediaType::Image;
    seed.creationDate = creationDate;
    seed.pixelWidth = pixelWidth;
    seed.pixelHeight = pixelHeight;
    // If no image can be made the seed keeps its sizes but has empty JPEG data.
    if (auto image = Image::solid({ static_cast<double>(pixelWidth), static_cast<double>(pixelHeight) }, color))
        seed.jpegData = image->jpegData(0.8);
    return seed;
}

PhotoAsset::Seed PhotoLibrary::videoSeed(double duration, std::uint64_t mediaSubtypes, std::optional<double> creationDate)
{
    // A plain grey picture serves as the poster frame, and its 64 by 48 also becomes the video's
    // pixel size.
    PhotoAsset::Seed seed = photoSeed(64, 48, Color::rgb(40, 40, 40), creationDate);
    seed.mediaType = AssetMediaType::Video;
    seed.mediaSubtypes = mediaSubtypes;
    seed.duration = duration;
    return seed;
}

namespace {

// What a new phone's camera roll holds: a handful of sizes, one portrait
// and one panorama.
struct SamplePhoto {
    const char* name;
    int width, height;
};
constexpr SamplePhoto kSamplePhotos[] = {
    { "IMG_0001.jpg", 1600, 1200 },
    { "IMG_0002.jpg", 1200, 1600 },
    { "IMG_0003.jpg", 3600, 900 },
    { "IMG_0004.jpg", 1024, 1024 },
    { "IMG_0005.jpg", 800, 600 },
};

bool isPanorama(int width, int height)
{
    // At least two and a half times as wide as high: 3600 by 900 qualifies at 4, 1600 by 1200 does
    // not at 1.33. The height test keeps 0 by 0 out.
    return height > 0 && width >= 2.5 * height;
}

void writeSamplePhotos(const std::string& folder)
{
    if (!Sandbox::createPrivateDirectories(folder)) {
        Log::warning("PhotoLibrary", "cannot make the picture folder {}", folder);
        return;
    }
    int variant = 0;
    for (const auto& sample : kSamplePhotos) {
        auto picture = samplePicture(sample.width, sample.height, variant++);
        const std::string path = (std::filesystem::path(folder) / sample.name).string();
        // A picture that fails is logged and the others are still written. Mode 0600 lets only the
        // owner read and write the files.
        if (!picture || !AtomicFile::write(path, picture->jpegData(0.85), 0600))
            Log::warning("PhotoLibrary", "cannot write the sample picture {}", path);
    }
}

} // namespace

// Adds the folder's JPEG files to the camera roll and answers how many were added. A folder that
// does not exist is first made with sample pictures; one that exists but is empty stays empty.
std::size_t PhotoLibrary::addPicturesFromFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (folder.empty())
        return 0;
    if (!fs::exists(folder, error))
        writeSamplePhotos(folder);
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string extension = it->path().extension().string();
        // Lower-casing lets "JPG" match as well. The unsigned char parameter matters because
        // tolower is undefined for negative values.
        std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if ((extension == ".jpg" || extension == ".jpeg") && it->is_regular_file(error))
            files.push_back(it->path());
    }
    // Directory order is unspecified; sorting by path gives the assets a repeatable order.
    std::sort(files.begin(), files.end());
    std::size_t added = 0;
    // Batched so that a folder of many pictures leads to one report instead of one for each.
    performChanges([&] {
        auto roll = collectionWithSubtype(kAssetCollectionSubtypeSmartAlbumUserLibrary);
        if (!roll)
            roll = addCollection(AssetCollectionType::SmartAlbum, kAssetCollectionSubtypeSmartAlbumUserLibrary, "相机胶卷");
        // Looked up or created at the first panorama, so a folder without any adds no such album;
        // later panoramas reuse it.
        std::shared_ptr<PhotoAssetCollection> panoramas;
        for (const auto& file : files) {
            auto bytes = AtomicFile::read(file.string());
            // Read at every launch: the header gives the size, and the
            // pixels are decoded only when a picker shows the picture.
            const auto size = bytes ? jpegPixelSize(*bytes) : std::nullopt;
            if (!size) {
                Log::warning("PhotoLibrary", "{} is no picture; left out", file.filename().string());
                continue;
            }
            PhotoAsset::Seed seed;
            seed.mediaType = AssetMediaType::Image;
            seed.pixelWidth = size->first;
            seed.pixelHeight = size->second;
            seed.jpegData = std::move(*bytes);
            // The file's modification time stands in for the creation date, converted to the
            // system clock to count from 1970. If it cannot be read the date stays unset and the
            // picture is still added.
            const auto modified = fs::last_write_time(file, error);
            if (!error)
                seed.creationDate = double(std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::file_clock::to_sys(modified).time_since_epoch()).count());
            // Every picture goes into the roll; a panorama is listed in its own album besides.
            std::vector<std::shared_ptr<PhotoAssetCollection>> albums { roll };
            if (isPanorama(seed.pixelWidth, seed.pixelHeight)) {
                seed.mediaSubtypes |= kAssetMediaSubtypePhotoPanorama;
                if (!panoramas)
                    panoramas = collectionWithSubtype(kAssetCollectionSubtypeSmartAlbumPanoramas);
                if (!panoramas)
                    panoramas = addCollection(AssetCollectionType::SmartAlbum, kAssetCollectionSubtypeSmartAlbumPanoramas, "全景照片");
                albums.push_back(panoramas);
            }
            addAsset(std::move(seed), albums);
            ++added;
        }
    });
    return added;
}

} // namespace platform
