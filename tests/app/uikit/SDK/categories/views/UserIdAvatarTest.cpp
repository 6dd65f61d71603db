/*
 * Checks that giving an image view a user id shows that user's avatar, the default picture or
 * nothing. The id goes through the installed contact lookup to an avatar address, the scale picks
 * the variant of that address, and the fake server answers with one colour per variant. Loads
 * finish later, so a test first looks at the view right after the call and then waits until no
 * image load is pending.
 */
#include "app/FakeServer.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/views/QRBUserThumbnailUserId.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "store/ImageCache.h"

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

using platform::Color;
using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// One flat colour, so a single pixel of the shown picture tells which address was served.
std::string uidPng(Color colour) { return platform::Image::solid({ 8, 8 }, colour)->pngData(); }

class UserIdAvatarTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        // A fresh cache, so no picture left by another test can stand in for a request.
        ImageCache::setSharedCache(std::make_shared<ImageCache>());
        // Reads `users` at the time of the call, so filling the map below still counts. It holds
        // `this`, so it must be uninstalled before the fixture goes.
        ContactLookup::install({ [this](const std::string& id) {
                                    auto it = users.find(id);
                                    return it == users.end() ? nullptr : it->second;
                                },
            nullptr, nullptr });
        // "bare" is known but has an empty avatar address, which is a different path from an id
        // missing in the map.
        for (const auto& [id, avatar] : std::map<std::string, std::string> { { "u1", service.url("/avatars/u1") }, { "bare", "" } })
            users[id] = std::make_shared<QPAddressBookUser>(Json { { "id", id }, { "status", "1" }, { "fullname", id }, { "avatar", avatar } });
        // Indexed by scale: 0 is the full picture in red, the small size is yellow and the mini
        // size grey. A further scale needs a further colour, or the loop below reads past the end.
        const Color colours[] = { Color::rgb(255, 0, 0), Color::rgb(0, 255, 0), Color::rgb(0, 0, 255), Color::rgb(255, 255, 0),
                                  Color::rgb(128, 128, 128) };
        for (unsigned k = 0; k <= ImageScaleMini; ++k)
            service.on("GET", qrb::urlForScale("/avatars/u1", k), FakeRestReply::text(uidPng(colours[k]), 200, "image/png"));
        view = std::make_shared<platform::ImageView>(platform::Rect(0, 0, 40, 40));
    }
    void TearDown() override
    {
        // Loads still running would otherwise finish after the lookup and the cache have been
        // taken away.
        runUntil([] { return qrb::pendingImageLoads() == 0; });
        ContactLookup::uninstall();
        ImageCache::setSharedCache(nullptr);
    }

    testsupport::FakeRestService service;
    std::map<std::string, std::shared_ptr<QPAddressBookUser>> users;
    std::shared_ptr<platform::ImageView> view;
};

} // namespace

// The id names the user; the directory's avatar address is loaded at the
// asked size, with "man100" until it arrives and for whoever has none.
TEST_F(UserIdAvatarTest, ShowsTheUsersAvatarAtTheAskedSizeOrTheDefaultOne)
{
    const auto man100 = bundleImage("man100");
    ASSERT_TRUE(man100);
    struct Case {
        const char* name;
        std::string userId;
        unsigned scale;
        const char* requested;  // nullptr: nothing is asked of the server
        std::optional<Color> shown;  // nothing: the default avatar
        bool cleared;
    } cases[] = {
        { "small size of a known user", "u1", ImageScaleSmall, "/avatars/u1/small", Color::rgb(255, 255, 0), false },
        { "mini size", "u1", ImageScaleMini, "/avatars/u1/mini", Color::rgb(128, 128, 128), false },
        { "an unknown size is the full picture", "u1", 7, "/avatars/u1", Color::rgb(255, 0, 0), false },
        { "a user without an avatar", "bare", ImageScaleSmall, nullptr, std::nullopt, false },
        { "an id the directory does not know", "nobody", ImageScaleSmall, nullptr, std::nullopt, false },
        { "no id clears the view", "", ImageScaleSmall, nullptr, std::nullopt, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so a wanted picture must come from the server and the request
        // count means something.
        ImageCache::sharedCache().removeAll(true);
        const std::size_t before = service.requestCount();
        // Starts from an unrelated picture; otherwise a call that leaves the view alone could pass
        // for one that sets or clears it.
        view->setImage(platform::Image::solid({ 4, 4 }, Color::rgb(1, 2, 3)));
        qrb::sd_setUserId(view, c.userId, c.scale);
        if (!c.cleared) {
            // Checked before waiting: the default picture is set within the call itself, even when
            // an avatar is on its way.
            EXPECT_TRUE(view->image() && view->image()->pngData() == man100->pngData());
        }
        ASSERT_TRUE(runUntil([] { return qrb::pendingImageLoads() == 0; }));
        if (c.cleared) {
            EXPECT_FALSE(view->image());
        } else if (c.shown) {
            ASSERT_TRUE(view->image());
            EXPECT_EQ(view->image()->colorAt(0, 0), *c.shown);
        } else {
            EXPECT_TRUE(view->image() && view->image()->pngData() == man100->pngData());
        }
        const auto requests = service.requests();
        // The server counts over the whole test, so only the difference belongs to this case.
        ASSERT_EQ(requests.size() - before, c.requested ? 1u : 0u);
        if (c.requested) {
            EXPECT_EQ(requests.back().path, c.requested);
        }
    }
}

// A later id for the same view wins over a load still under way.
TEST_F(UserIdAvatarTest, ClearingDropsALoadStillUnderWay)
{
    service.on("GET", "/avatars/u1/small", [](const testsupport::FakeRestRequest&) {
        auto reply = FakeRestReply::text(uidPng(Color::rgb(255, 255, 0)), 200, "image/png");
        // Long enough for the second call to come while the first load is still open.
        reply.delaySeconds = 0.3;
        return reply;
    });
    qrb::sd_setUserId(view, "u1", ImageScaleSmall);
    qrb::sd_setUserId(view, "", ImageScaleSmall);
    ASSERT_TRUE(runUntil([] { return qrb::pendingImageLoads() == 0; }));
    // The yellow picture has arrived by now; it must not be put into the view that was cleared
    // after asking for it.
    EXPECT_FALSE(view->image());
}
