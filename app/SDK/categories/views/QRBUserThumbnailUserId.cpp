/*
 * Turns a user id into an avatar address and hands it to the image loader.
 */
#include "SDK/categories/views/QRBUserThumbnailUserId.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "contacts/QPAddressBookUser.h"

namespace qrb {

void sd_setUserId(const std::shared_ptr<platform::ImageView>& view, const std::string& userId, unsigned scale)
{
    if (!view)
        return;
    // Handled before the directory lookup and without the "man100" argument, unlike an unknown
    // user, who still gets that picture.
    if (userId.empty()) {
        setImageWithURL(view, "", scale);
        return;
    }
    const auto user = QPAddressBookUser::getUserWithId(userId);
    setImageWithURL(view, user ? user->thumbnail() : "", scale, bundleImage("man100"));
}

} // namespace qrb
