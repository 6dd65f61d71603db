/*
 * Checks what contact rows, tiles, labels and avatar buttons show for given contacts. Contacts
 * come from the small organisation of the shared fixture, by id, and each test sets them on a view
 * and reads back texts, picture names, frames and hidden flags. Many tests run a table of cases
 * under SCOPED_TRACE, so a failure names its case. The order of calls on a view is part of what is
 * tested, since rows are reused and an earlier contact or state must not show through.
 */
#include <memory>
#include <string>
#include <vector>

#include "SDK/customViews/Avatars/OAProfileIconRectView.h"
#include "contacts/ContactContactBook.h"
#include "contacts/MLSCircleRemoteImageButtonContactBook.h"
#include "contacts/QRBProfileTableDataSource.h"
#include "contacts/QRBSimpleContactTableViewCell.h"
#include "contacts/QZContactTableViewCell.h"
#include "contacts/QZContactTwoLineCell.h"
#include "contacts/SystemContactCell.h"
#include "contacts/UILabelContactBook.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "ContactBookFixture.h"

namespace {

class ContactRowsTest : public ContactBookFixture {
protected:
    std::shared_ptr<Contact> contactOf(const std::string& id) { return ContactBook::fromId(id); }
};

TEST_F(ContactRowsTest, OneLineRowNamesPicturesAndMemberCounts)
{
    // A copy is changed rather than the contact the directory handed out, so the blank name can't
    // reach other tests or cases.
    auto blank = std::make_shared<Contact>(*contactOf("u1"));
    blank->setFullname(" \n ");
    // Starts as a department, then gets the organisation's id, a user's type and a name of its
    // own. The row must still say "全公司", which shows that the id decides and not the type or the
    // name.
    auto company = std::make_shared<Contact>(*contactOf("d1"));
    company->setCid(kOrganizationId);
    company->setContactType(Contact::kTypeUser);
    company->setFullname("羽创");
    struct Case {
        const char* what;
        std::shared_ptr<Contact> contact;
        bool disclosure;
        const char* name;
        const char* avatar;
        const char* count;  // nullptr: hidden
    };
    const Case cases[] = {
        { "a blank name", blank, false, "未设置名称", "", nullptr },
        { "the organisation's id", company, false, "全公司", "quan", nullptr },
        { "a department that opens: members below it too", contactOf("d1"), true, "销售部", "letter", "5" },
        { "a department that does not open", contactOf("d1"), false, "销售部", "letter", nullptr },
        { "an empty department", contactOf("d5"), true, "空部门", "letter", "0" },
        { "a chat group", contactOf("g1"), false, "项目群", "", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QZContactTableViewCell row;
        // Set before the contact because the member count depends on it: the same department d1
        // shows "5" with the disclosure indicator and no count without it.
        row.setAccessoryType(c.disclosure ? platform::TableViewCellAccessoryType::DisclosureIndicator
                                          : platform::TableViewCellAccessoryType::None);
        row.setUser(c.contact);
        EXPECT_EQ(row.nameLabel()->text(), c.name);
        EXPECT_EQ(row.shownAvatar(), c.avatar);
        EXPECT_EQ(row.memberNumLabel()->isHidden(), c.count == nullptr);
        if (c.count) {
            // An empty department still shows its count, as "0", so zero must not be treated like
            // a hidden count.
            EXPECT_EQ(row.memberNumLabel()->text(), c.count);
        }
        EXPECT_EQ(row.user(), c.contact);
    }
    QZContactTableViewCell row;
    row.setUser(contactOf("u2"));
    // Null is ignored rather than clearing the row, so the name of u2 has to stay.
    row.setUser(nullptr);
    EXPECT_EQ(row.nameLabel()->text(), "李四") << "nothing given leaves the row as it was";
}

// The contacts tab's "部门" and "群组" rows show the department and the
// group picture, not a person's.
TEST_F(ContactRowsTest, TheSpecialGroupsShowTheirOwnPictures)
{
    struct Case {
        std::int32_t group;
        const char* picture;
    } cases[] = {
        { Contact::kGroupDepartment, "contacts_icon_p.png" },
        { Contact::kGroupThread, "contacts_icon_group.png" },
    };
    for (const auto& c : cases) {
        QZContactTableViewCell row;
        row.setUser(Contact::createWithSpecialGroup(c.group, std::nullopt));
        // The picture is compared with the image loaded by name, as an image doesn't tell its file
        // here.
        const auto shown = row.thumbNail()->image();
        EXPECT_EQ(shown, QZContactTableViewCell::defaultIconImage(c.picture)) << c.picture;
        // Guards the check above: if both names fell back to the same default picture, the first
        // comparison would pass without proving anything.
        EXPECT_NE(shown, QZContactTableViewCell::defaultIconImage("")) << c.picture;
    }
}

// Selecting has two independent parts: the layout that makes room for the box, and the picture in
// it. A special group gets the first but not the second, so names stay aligned in a mixed list.
TEST_F(ContactRowsTest, CheckBoxShowsTheStateOfSelectableContactsOnly)
{
    struct Case {
        const char* what;
        std::shared_ptr<Contact> contact;
        int state;
        const char* box;
    };
    const Case cases[] = {
        { "a person, not chosen", contactOf("u2"), 0, "uncheckBox.png" },
        { "a department, chosen", contactOf("d1"), 1, "checkBox.png" },
        { "a chat group, locked", contactOf("g1"), 2, "checkGrayBox.png" },
        { "the company, locked", contactOf(kOrganizationId), 2, "checkGrayBox.png" },
        { "a special group cannot be chosen", Contact::createWithSpecialGroup(Contact::kGroupThread, std::nullopt), 1, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QZContactTableViewCell row;
        row.setUser(c.contact);
        // States 0, 1 and 2 give the empty, the ticked and the grey box. For the special group,
        // state 1 still leaves the box without a picture.
        row.enableSelectMode(true, c.state);
        EXPECT_EQ(row.shownCheckBoxImage(), c.box);
        EXPECT_FALSE(row.selectImageView()->isHidden()) << "the check-box layout is on for every row";
        // The content moves right by the box's width less 12, so a box 40 wide would shift it by
        // 28. Leaving select mode must bring it back to 0.
        EXPECT_EQ(row.majorView()->frame().x(), row.selectImageView()->frame().width() - 12);
        row.enableSelectMode(false, c.state);
        EXPECT_TRUE(row.selectImageView()->isHidden());
        EXPECT_EQ(row.majorView()->frame().x(), 0);
    }
    QZContactTableViewCell row;
    row.setUser(contactOf("u3"));
    row.enableSelectMode(true, 7);
    EXPECT_EQ(row.shownCheckBoxImage(), "") << "a state without picture leaves the box as it was";
    // u3 is blocked, and its status picture has to stay visible beside the check box.
    EXPECT_EQ(row.shownStatusImage(), "contact_status_block");
    EXPECT_FALSE(row.statusView()->isHidden());
    int taps = 0;
    row.onClickSelectBox = [&] { ++taps; };
    // Sends the control event directly, so the callback is checked without depending on layout or
    // hit testing.
    row.selectImageView()->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
    EXPECT_EQ(taps, 1);
}

// Covers the two layouts of the row: with a job title the name keeps its original height position,
// without one it moves to the middle.
TEST_F(ContactRowsTest, TwoLineRowCentresPeopleWithoutJobTitle)
{
    doc.mergeContacts(Json::array({ { { "id", "u6" }, { "type", "1" }, { "fullname", "周八" }, { "status", "1" },
                                        { "jobTitle", "工程师" } } }),
        false);
    // The merge runs on the directory's queue, so u6 can't be relied on before this wait ends.
    doc.waitForMerges();
    auto withJobRow = std::make_shared<QZContactTwoLineCell>();
    auto& withJob = *withJobRow;
    withJob.setUser(contactOf("u6"));
    withJob.layoutIfNeeded();
    EXPECT_FALSE(withJob.jobTitleLabel()->isHidden());
    EXPECT_EQ(withJob.jobTitleLabel()->text(), "工程师");
    EXPECT_EQ(withJob.nameLabel()->frame().y(), withJob.originNameYPos());
    EXPECT_EQ(withJob.jobTitleLabel()->frame().x(), withJob.nameLabel()->frame().x());

    auto withoutRow = std::make_shared<QZContactTwoLineCell>();
    auto& without = *withoutRow;
    without.setUser(contactOf("u2"));
    without.layoutIfNeeded();
    EXPECT_TRUE(without.jobTitleLabel()->isHidden());
    const auto name = without.nameLabel()->frame();
    // Compares the centre of the label with the centre of the row and allows 1 point for rounding.
    // In a row 60 high, a label 20 high could start between 19 and 21.
    EXPECT_NEAR(name.y() + name.height() / 2, QZContactTableViewCell::kRowHeight / 2, 1);
    EXPECT_TRUE(without.managerLabel()->isHidden());
    // The manager label is hidden until manager mode is turned on, whatever the contact.
    without.enableManagerMode(true);
    EXPECT_FALSE(without.managerLabel()->isHidden());
}

// A phone-book entry has no directory id, so its status comes from the member with the same
// number. The row is reused for the second entry, which also proves that the first status is
// cleared.
TEST_F(ContactRowsTest, PhoneBookRowCheckBoxIsAnAccessory)
{
    SystemContactCell row;
    row.setUser(Contact::createWithSystem("老王", "13800000009"));
    EXPECT_EQ(row.getStatus(), "已激活") << "u9 has that number and is activated";
    row.setUser(Contact::createWithSystem("老李", "13800000003"));
    EXPECT_EQ(row.getStatus(), "") << "u3 is blocked";
    row.enableSelectMode(true, 1);
    ASSERT_TRUE(row.accessoryView());
    EXPECT_EQ(row.accessoryView()->frame(), platform::Rect(30, 0, 28, 28));
    EXPECT_EQ(row.shownCheckBoxImage(), "checkBox.png");
    // Turning select mode off removes the accessory view altogether instead of hiding it.
    row.enableSelectMode(false, 1);
    EXPECT_FALSE(row.accessoryView());
}

// Four ids go in and "ghost" is dropped, leaving three rows. Row numbers therefore follow the
// shortened list: row 2 is u3, though index 2 of the given list is u2.
TEST_F(ContactRowsTest, ProfileListDropsUnknownIdsAndMarksDelayedPeople)
{
    auto table = std::make_shared<platform::TableView>(platform::Rect(0, 0, 320, 480));
    std::vector<std::string> configured;
    std::vector<std::string> tapped;
    auto source = QRBProfileTableDataSource::createWithUserIds(table, { "u1", "ghost", "u2", "u3" },
        [&](platform::TableViewCell*, const std::shared_ptr<Contact>& user) { configured.push_back(user->cid()); },
        [&](platform::TableViewCell*, const std::shared_ptr<Contact>& user) { tapped.push_back(user->cid()); });
    // The delayed ids have to be set before the reload, because the cells take their status text
    // when they are filled.
    source->setDelayUserIDs(std::set<std::string> { "u2" });
    table->reloadData();
    table->layoutIfNeeded();
    ASSERT_EQ(table->numberOfRows(0), 3);
    EXPECT_EQ(source->userIds(), (std::vector<std::string> { "u1", "u2", "u3" }));
    auto statusOf = [&](int row) {
        auto cell = std::dynamic_pointer_cast<QRBSimpleContactTableViewCell>(table->cellForRow({ 0, row }));
        // A cell of another kind, or none, gives "?" so that it can't pass for a row with an empty
        // status.
        return cell ? cell->statusLabel()->text() : std::string("?");
    };
    EXPECT_EQ(statusOf(0), "");
    EXPECT_EQ(statusOf(1), "补交");
    EXPECT_EQ(statusOf(2), "");
    // One call for each row built by the single reload above. Another reload before this check
    // would add to the count.
    EXPECT_EQ(configured.size(), 3u);
    source->didSelectRow(*table, { 0, 2 });
    EXPECT_EQ(tapped, std::vector<std::string> { "u3" });

    // A reused row of somebody not delayed shows nothing.
    source->setDelayUserIDs(std::set<std::string> {});
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_EQ(statusOf(1), "");
}

TEST_F(ContactRowsTest, TileOwnerMarkers)
{
    OAProfileIconRectView tile;
    tile.setOwnerType(1);  // no owner view: nothing to do
    auto marker = std::make_shared<platform::ImageView>();
    tile.addSubview(marker);
    tile.setOwnerImageView(marker);
    struct Case {
        int type;
        bool shown;
        platform::Rect frame;
    } cases[] = {
        { 1, true, { 55, 50, 17, 17 } },
        { 2, true, { 38, 55, 32, 11 } },
        { 0, false, {} },
        { 5, false, {} },
    };
    // The hidden types come after the shown ones on the same marker, so they also prove that a
    // marker already showing is hidden again. The frame is compared only while the marker is
    // shown.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        tile.setOwnerType(c.type);
        EXPECT_EQ(marker->isHidden(), !c.shown);
        if (c.shown) {
            EXPECT_EQ(marker->frame(), c.frame);
        }
    }
}

TEST_F(ContactRowsTest, LabelsAndAvatarButtonsByIdOrContact)
{
    platform::Label label;
    EXPECT_FALSE(qrb::qrb_userId(label));
    // Setting an id fills in the name and remembers the id, but leaves the label without a contact
    // object. Id and contact are separate ways to bind a view.
    qrb::sd_setUserId(label, "u5");
    EXPECT_EQ(label.text(), "孙七");
    EXPECT_EQ(qrb::qrb_userId(label), "u5");
    EXPECT_EQ(qrb::qrb_contact(label), nullptr);

    auto shared = std::make_shared<MLSCircleRemoteImageButton>();
    auto& button = *shared;
    qrb::qrb_setContact(button, nullptr);
    // A null contact leaves nothing to tap and no picture to load, while a contact with an id
    // installs the tap block.
    EXPECT_FALSE(button.tapBlock);
    EXPECT_EQ(button.imageURL(), "");
    EXPECT_EQ(qrb::qrb_contact(button), nullptr);
    auto withAvatar = std::make_shared<Contact>(*contactOf("u2"));
    withAvatar->setImageUrl("http://127.0.0.1:9/a");
    qrb::qrb_setContact(button, withAvatar);
    EXPECT_TRUE(button.tapBlock);
    // The avatar's address gets "/mini" added, so the button asks for the small picture and not
    // the original.
    EXPECT_EQ(button.imageURL(), "http://127.0.0.1:9/a/mini");
    // Follows a contact with an avatar on purpose: the earlier picture address has to be cleared,
    // not just left unused.
    qrb::sd_setUserId(button, "d1");
    EXPECT_EQ(button.imageURL(), "") << "a department shows its letter picture";
    EXPECT_EQ(qrb::qrb_userId(button), "d1");
}

} // namespace
