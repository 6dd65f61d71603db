#pragma once
#include <memory>
#include <string>

namespace platform {
class ImageView;
}

namespace qrb {

// Shows a user's avatar at a size variant (ImageScale): the directory's
// avatar address of the id, loaded as setImageWithURL loads it, with the
// bundle's "man100" until it arrives and for a user without an avatar. An
// empty id clears the view and stops what it was loading. Main thread only.
void sd_setUserId(const std::shared_ptr<platform::ImageView>& view, const std::string& userId, unsigned scale);

} // namespace qrb
