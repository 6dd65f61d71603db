#include "platform/devices/PhotoLibrary.h"

#include <atomic>
#include <nlohmann/json.hpp>

#include "platform/devices/AssetsGroup.h"
#include "platform/devices/AssetsLibrary.h"
#include "platform/devices/FetchResult.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"

namespace platform {

namespace {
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

std::shared_ptr<const PhotoLibraryState> readablePhotoLibraryState()
{
    if (PhotoLibrary::authorizationStatus() != AuthorizationStatus::Authorized)
        return std::make_shared<PhotoLibraryState>();
    return PhotoLibrary::shared().state();
}

void PhotoLibrary::registerChangeObserver(const std::shared_ptr<PhotoLibraryChangeObserver>& observer)
{
    std::lock_guard lock(m_);
    observers_.push_back(observer);
}

void PhotoLibrary::unregisterChangeObserver(const PhotoLibraryChangeObserver* observer)
{
    std::lock_guard lock(m_);
    std::erase_if(observers_, [observer](const auto& weak) {
        auto strong = weak.lock();
        return !strong || strong.get() == observer;
    });
}

std::shared_ptr<const PhotoLibraryState> PhotoLibrary::state() const
{
    std::lock_guard lock(m_);
    return state_;
}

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

template <class F>
void PhotoLibrary::change(std::set<std::string> touchedAlbums, F&& edit)
{
    std::shared_ptr<const PhotoLibraryState> after;
    {
        std::lock_guard lock(m_);
        auto next = std::make_shared<PhotoLibraryState>(*state_);
        edit(*next, touchedAlbums);
        state_ = next;
        if (batchDepth_ > 0) {
            pending_ = true;
            pendingAlbums_.insert(touchedAlbums.begin(), touchedAlbums.end());
            return;
        }
        after = state_;
    }
    report(std::move(after), std::move(touchedAlbums));
}

void PhotoLibrary::performChanges(const std::function<void()>& changes)
{
    {
        std::lock_guard lock(m_);
        ++batchDepth_;
    }
    changes();
    std::shared_ptr<const PhotoLibraryState> after;
    std::set<std::string> albums;
    {
        std::lock_guard lock(m_);
        if (--batchDepth_ > 0 || !pending_)
            return;
        pending_ = false;
        albums.swap(pendingAlbums_);
        after = state_;
    }
    report(std::move(after), std::move(albums));
}

void PhotoLibrary::report(std::shared_ptr<const PhotoLibraryState> after, std::set<std::string> touchedAlbums)
{
    std::vector<std::shared_ptr<PhotoLibraryChangeObserver>> observers;
    {
        std::lock_guard lock(m_);
        for (const auto& weak : observers_)
            if (auto strong = weak.lock())
                observers.push_back(std::move(strong));
    }
    if (!observers.empty()) {
        auto change = std::make_shared<PhotoChange>(std::move(after));
        DispatchQueue::global().async([observers = std::move(observers), change] {
            for (const auto& o : observers)
                o->photoLibraryDidChange(*change);
        });
    }
    Json groups = Json::array();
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
    change({}, [&](PhotoLibraryState& s, std::set<std::string>&) {
        made = std::make_shared<PhotoAssetCollection>("album-" + std::to_string(nextId_++), type, subtype, std::move(title));
        s.albums.push_back({ made, {} });
    });
    return made;
}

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
    std::set<std::string> touched;
    for (const auto& a : albums)
        if (a)
            touched.insert(a->localIdentifier());
    std::shared_ptr<PhotoAsset> made;
    change(touched, [&](PhotoLibraryState& s, std::set<std::string>& t) {
        made = std::make_shared<PhotoAsset>("asset-" + std::to_string(nextId_++), std::move(seed));
        s.assets.push_back(made);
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
        for (auto& album : s.albums)
            if (std::erase(album.assetIds, localIdentifier) > 0)
                t.insert(album.collection->localIdentifier());
    });
}

void PhotoLibrary::updateAsset(const std::string& localIdentifier, PhotoAsset::Seed seed)
{
    change({}, [&](PhotoLibraryState& s, std::set<std::string>& t) {
        for (auto& a : s.assets)
            if (a->localIdentifier() == localIdentifier)
                a = std::make_shared<PhotoAsset>(localIdentifier, std::move(seed), a->revision() + 1);
        for (const auto& album : s.albums)
            if (std::find(album.assetIds.begin(), album.assetIds.end(), localIdentifier) != album.assetIds.end())
                t.insert(album.collection->localIdentifier());
    });
}

void PhotoLibrary::moveAsset(const std::shared_ptr<PhotoAssetCollection>& album, std::size_t from, std::size_t to)
{
    if (!album)
        return;
    change({ album->localIdentifier() }, [&](PhotoLibraryState& s, std::set<std::string>&) {
        for (auto& a : s.albums) {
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
    if (auto image = Image::solid({ static_cast<double>(pixelWidth), static_cast<double>(pixelHeight) }, color))
        seed.jpegData = image->jpegData(0.8);
    return seed;
}

PhotoAsset::Seed PhotoLibrary::videoSeed(double duration, std::uint64_t mediaSubtypes, std::optional<double> creationDate)
{
    PhotoAsset::Seed seed = photoSeed(64, 48, Color::rgb(40, 40, 40), creationDate);
    seed.mediaType = AssetMediaType::Video;
    seed.mediaSubtypes = mediaSubtypes;
    seed.duration = duration;
    return seed;
}

} // namespace platform
