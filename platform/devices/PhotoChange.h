#pragma once
#include <memory>
#include <optional>

#include "platform/devices/FetchResultChangeDetails.h"
#include "platform/devices/PhotoLibraryState.h"

namespace platform {

// One change of the photo library, as its observers receive it.
class PhotoChange {
public:
    explicit PhotoChange(std::shared_ptr<const PhotoLibraryState> after) : after_(std::move(after)) { }

    // How a result the observer holds reads after the change; nothing when
    // it is unaffected.
    template <class T>
    std::optional<FetchResultChangeDetails<T>> changeDetailsForFetchResult(const FetchResult<T>& result) const
    {
        if (!result.query())
            return std::nullopt;
        return FetchResultChangeDetails<T>::between(result, FetchResult<T>(result.query(), *after_));
    }

private:
    std::shared_ptr<const PhotoLibraryState> after_;
};

class PhotoLibraryChangeObserver {
public:
    virtual ~PhotoLibraryChangeObserver() = default;
    // Comes on a background thread.
    virtual void photoLibraryDidChange(const PhotoChange& change) = 0;
};

} // namespace platform
