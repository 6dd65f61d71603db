#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/devices/PhotoAsset.h"
#include "platform/devices/PhotoLibraryState.h"

namespace platform {

// The objects a fetch found, in order, with the fetch itself so that a
// change of the library can say how this result changed. A library the app
// may not read gives empty results.
template <class T>
class FetchResult {
public:
    using Query = std::function<std::vector<std::shared_ptr<T>>(const PhotoLibraryState&)>;

    FetchResult() = default;
    explicit FetchResult(Query query);
    // The same fetch over another state of the library.
    FetchResult(Query query, const PhotoLibraryState& state)
        : query_(std::move(query)), objects_(query_ ? query_(state) : std::vector<std::shared_ptr<T>>())
    {
    }

    std::size_t count() const { return objects_.size(); }
    bool empty() const { return objects_.empty(); }
    const std::shared_ptr<T>& objectAtIndex(std::size_t index) const { return objects_.at(index); }
    const std::vector<std::shared_ptr<T>>& objects() const { return objects_; }
    std::shared_ptr<T> firstObject() const { return objects_.empty() ? nullptr : objects_.front(); }
    std::shared_ptr<T> lastObject() const { return objects_.empty() ? nullptr : objects_.back(); }
    std::optional<std::size_t> indexOfObject(const T& object) const
    {
        for (std::size_t i = 0; i < objects_.size(); ++i)
            if (objects_[i].get() == &object || sameIdentity(*objects_[i], object))
                return i;
        return std::nullopt;
    }
    std::size_t countOfAssetsWithMediaType(AssetMediaType type) const
        requires std::is_same_v<T, PhotoAsset>
    {
        std::size_t n = 0;
        for (const auto& a : objects_)
            n += a->mediaType() == type ? 1 : 0;
        return n;
    }

    const Query& query() const { return query_; }
    // Same objects in the same order and of the same revision.
    bool operator==(const FetchResult& other) const { return objects_ == other.objects_; }

    static bool sameIdentity(const T& a, const T& b) { return a.localIdentifier() == b.localIdentifier(); }

private:
    Query query_;
    std::vector<std::shared_ptr<T>> objects_;
};

// The library's current state, empty when the app may not read it.
std::shared_ptr<const PhotoLibraryState> readablePhotoLibraryState();

template <class T>
FetchResult<T>::FetchResult(Query query) : FetchResult(std::move(query), *readablePhotoLibraryState())
{
}

} // namespace platform
