/*
 * Drives a strip 150 wide that shows one tile per selected contact, and checks which tiles it
 * holds, where they sit and how they leave. shownIds() and positions() walk the same allviews()
 * sequence, so comparing them with literal vectors checks order as well as content. The tests
 * change the strip through addContact, removeContact, removeAll and taps on a tile, then read the
 * result back from the tiles. Every test has its own strip, but within one test the changes build
 * on each other.
 */
#include <memory>
#include <string>
#include <vector>

#include "SDK/customViews/Avatars/OAProfileIconRectView.h"
#include "contacts/ContactContactBook.h"
#include "contacts/SelContactList.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "ContactBookFixture.h"

namespace {

class SelContactListTest : public ContactBookFixture {
protected:
    std::vector<std::string> shownIds() const
    {
        std::vector<std::string> ids;
        for (const auto& tile : strip->allviews())
            ids.push_back(tile->userContact()->cid());
        return ids;
    }
    std::vector<double> positions() const
    {
        std::vector<double> xs;
        for (const auto& tile : strip->allviews())
            xs.push_back(tile->frame().x());
        return xs;
    }
    // The width of 150 is also the content width that the removeAll step expects below, so the two
    // numbers must change together.
    std::shared_ptr<SelContactList> strip = std::make_shared<SelContactList>(platform::Rect(0, 0, 150, 60));
};

TEST_F(SelContactListTest, TilesTouchAndCloseGapsAfterAddsAndRemovals)
{
    constexpr double w = SelContactList::kTileWidth;
    struct Step {
        const char* what;
        std::function<void(SelContactList&)> act;
        std::vector<std::string> ids;
        std::vector<double> xs;
        double contentWidth;
    };
    // The steps share one strip, and each expectation rests on the state the step before it left.
    // Taking d1 out of u1, d1, g1 moves g1 from 2w to w; adding d1 again puts it last, at 2w, not
    // back in its old place.
    const Step steps[] = {
        { "three added", [](SelContactList& s) {
              for (const char* id : { "u1", "d1", "g1" })
                  s.addContact(ContactBook::fromId(id));
          }, { "u1", "d1", "g1" }, { 0, w, 2 * w }, 3 * w },
        { "the middle one removed", [](SelContactList& s) { s.removeContact(ContactBook::fromId("d1")); },
            { "u1", "g1" }, { 0, w }, 2 * w },
        { "one nobody shows: nothing", [](SelContactList& s) { s.removeContact(ContactBook::fromId("u9")); },
            { "u1", "g1" }, { 0, w }, 2 * w },
        { "added again at the end", [](SelContactList& s) { s.addContact(ContactBook::fromId("d1")); },
            { "u1", "g1", "d1" }, { 0, w, 2 * w }, 3 * w },
        { "the first removed", [](SelContactList& s) { s.removeContact(ContactBook::fromId("u1")); },
            { "g1", "d1" }, { 0, w }, 2 * w },
        { "everything removed one by one", [](SelContactList& s) {
              // After this removal d1 stands alone and the width becomes w; the next removal
              // leaves no tile and that w stays.
              s.removeContact(ContactBook::fromId("g1"));
              s.removeContact(ContactBook::fromId("d1"));
          }, {}, {}, w },  // a layout without tiles leaves the size of the last one
        { "removeAll resets the content size", [](SelContactList& s) { s.removeAll(); }, {}, {}, 150 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*strip);
        EXPECT_EQ(shownIds(), step.ids);
        EXPECT_EQ(positions(), step.xs);
        EXPECT_EQ(strip->contentSize().width, step.contentWidth);
        // Content narrower than the strip has nothing to scroll to, so the offset must be back at
        // the origin. The removeAll step, at exactly 150, is not checked here.
        if (step.contentWidth < 150) {
            EXPECT_EQ(strip->contentOffset(), platform::Point(0, 0));
        }
    }
}

TEST_F(SelContactListTest, EqualContactsMatchAndTapsRemoveTiles)
{
    strip->addContact(ContactBook::fromId("d1"));
    strip->addContact(ContactBook::fromId("u2"));
    strip->addContact(ContactBook::fromId("u3"));
    // The department's chat is the same entry as the department.
    auto chat = std::make_shared<Contact>(*ContactBook::fromId("d1"));
    // The copy is another object with another type but the same id, so the removal can't rely on
    // the pointer or on the type.
    chat->setContactType(Contact::kTypeChatGroup);
    strip->removeContact(chat);
    EXPECT_EQ(shownIds(), (std::vector<std::string> { "u2", "u3" }));

    // No block set: the tap still removes.
    strip->allviews()[0]->clickbtn();
    EXPECT_EQ(shownIds(), std::vector<std::string> { "u3" });
    std::vector<std::string> told;
    strip->setOnRemoveContact([&](const std::shared_ptr<Contact>& c) { told.push_back(c->cid()); });
    // Tile 0 is now u3, since the tap before took u2 away. This tap goes through the button's own
    // event instead of clickbtn(), so it also covers how the button is wired.
    strip->allviews()[0]->imageButton()->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
    EXPECT_EQ(told, std::vector<std::string> { "u3" });
    EXPECT_TRUE(strip->allviews().empty());
}

TEST_F(SelContactListTest, DepartmentsShowLettersAndOnlyAvatarsLoad)
{
    // The avatar goes on a copy, which leaves the contact that fromId returns as it was.
    auto withAvatar = std::make_shared<Contact>(*ContactBook::fromId("u2"));
    withAvatar->setImageUrl("http://127.0.0.1:9/p");
    strip->addContact(ContactBook::fromId("d1"));
    strip->addContact(ContactBook::fromId("u1"));
    strip->addContact(withAvatar);
    // Reads the address kept on a tile under "imageAddress"; a tile without one gives an empty
    // string. The cast is unchecked, so the object stored there has to be a std::string.
    auto address = [&](std::size_t i) {
        auto kept = std::static_pointer_cast<std::string>(strip->allviews()[i]->associatedObject("imageAddress"));
        return kept ? *kept : std::string();
    };
    EXPECT_EQ(address(0), "");
    EXPECT_EQ(address(1), "");
    // The strip asks for the small picture: the contact's url with "/small" added.
    EXPECT_EQ(address(2), "http://127.0.0.1:9/p/small");
    EXPECT_EQ(strip->allviews()[0]->nameLabel()->text(), "销售部");
}

} // namespace
