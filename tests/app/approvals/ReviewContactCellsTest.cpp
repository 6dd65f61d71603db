/*
 * Checks the form cells that hold chosen contacts: the names they show, the ids they hand back,
 * how a required one is validated and which screen a tap opens. Names come from the shared contact
 * document, which the fixture fills with one department and its two users before each test. Most
 * cells are built straight from a field's JSON, while the navigation test reaches one through a
 * form's screen. The document and the current user outlive a test, so the teardown closes the one
 * and clears the organization id of the other.
 */
#include <string>
#include <vector>

#include "approvals/ReviewContactCells.h"
#include "approvals/ReviewContactListVC.h"
#include "contacts/QZContactBookViewController.h"
#include "contacts/QZContactDoc.h"
#include "SDK/customViews/OATextFiled.h"
#include "platform/ui/Label.h"
#include "ComposerFixture.h"

namespace {

// The directory: two colleagues, a department and the company "org9".
class ReviewContactCellsTest : public composertest::ComposerTest {
protected:
    void SetUp() override
    {
        ComposerTest::SetUp();
        // This id is also the parent of "d1" below, and a cell shows it as 全公司 instead of looking
        // for an entry of that name.
        QZUser::currentUser().setOrganizationId(std::string("org9"));
        doc.hooks().isLoggedIn = [] { return false; };
        doc.openContactDoc();
        // Waiting here and again after mergeContacts lets pending merges end, so that the tests
        // read a directory that no longer changes.
        doc.waitForMerges();
        // The department names its members by id although their own entries come later in the same
        // array.
        Json entries = Json::array({ { { "id", "d1" }, { "type", "3" }, { "fullname", "销售部" }, { "parentId", "org9" },
            { "userIds", { "u1", "u2" } } } });
        entries.push_back({ { "id", "u1" }, { "type", "1" }, { "fullname", "王小明" }, { "status", "1" } });
        entries.push_back({ { "id", "u2" }, { "type", "1" }, { "fullname", "李华" }, { "status", "1" } });
        doc.mergeContacts(entries, false);
        doc.waitForMerges();
    }
    void TearDown() override
    {
        doc.closeContactDoc();
        doc.waitForMerges();
        // The hooks are cleared after the wait, so a merge still running at closing time finds
        // them in place.
        doc.hooks() = {};
        QZUser::currentUser().setOrganizationId(std::nullopt);
        ComposerTest::TearDown();
    }
    // Builds the JSON of one field. A null value leaves the "value" key out, while an empty array
    // is kept as a present but empty choice. The id is fixed to "f", by which the navigation test
    // finds its cell.
    static Json contactField(const std::string& type, Json value, bool required = false, int selectType = 0,
        const std::string& name = "参与人")
    {
        Json field = { { "id", "f" }, { "type", type }, { "name", name },
            { "properties", { { "required", required ? 1 : 0 }, { "selectType", selectType } } } };
        if (!value.is_null())
            field["value"] = std::move(value);
        return field;
    }
    static std::shared_ptr<ReviewTableViewCell_contactSelect> contactCell(const Json& field, bool editable = true)
    {
        // The cast gives null when the field's type produced another kind of cell.
        return std::dynamic_pointer_cast<ReviewTableViewCell_contactSelect>(ReviewTableViewCell::cellWithDict(field, editable));
    }

    QZContactDoc& doc = QZContactDoc::instance();
};

TEST_F(ReviewContactCellsTest, ShowsTheNamesTheDirectoryKnowsAndKeepsEveryId)
{
    struct Case {
        const char* type;
        std::vector<std::string> users, departments, groups;
        const char* shown;
    };
    // Departments are shown before users whatever the order of the arguments, so "u1" with "d1"
    // reads 销售部、王小明. Ids without a directory entry, "g404" and "nobody", show nothing but must
    // still be returned.
    const Case cases[] = {
        { "contactSelect", { "u1", "u2" }, {}, {}, "王小明、李华" },
        { "departmentSelect", {}, { "org9", "d1" }, {}, "全公司、销售部" },
        { "org", { "u1" }, { "d1" }, { "g404" }, "销售部、王小明" },
        { "contactSelect", { "u1", "nobody" }, {}, {}, "王小明" },
        { "scopeList", {}, {}, {}, "" },
    };
    for (const auto& c : cases) {
        auto cell = contactCell(contactField(c.type, Json::array()));
        ASSERT_TRUE(cell) << c.type;
        cell->pickContacts(c.users, c.departments, c.groups);
        EXPECT_EQ(cell->textField()->text(), c.shown) << c.type;
        // The ids come back in a different order from the names: users, then departments, then
        // groups.
        std::vector<std::string> all = c.users;
        all.insert(all.end(), c.departments.begin(), c.departments.end());
        all.insert(all.end(), c.groups.begin(), c.groups.end());
        EXPECT_EQ(cell->getCellInput(), Json(all)) << "users, departments, groups: " << c.shown;
    }
    // Loaded ids are one flat list that doesn't say what each id is, so even the department "d1"
    // is held among the users. Picking departments afterwards therefore leaves "d1" in place and
    // appends "org9".
    auto loaded = contactCell(contactField("contactSelect", Json::array({ "d1", "u2" })));
    EXPECT_EQ(loaded->userScope(), (std::vector<std::string> { "d1", "u2" })) << "loaded ids sit with the users";
    EXPECT_EQ(loaded->getCellInput(), Json::array({ "d1", "u2" }));
    loaded->pickDepartments({ "org9" });
    EXPECT_EQ(loaded->getCellInput(), Json::array({ "d1", "u2", "org9" })) << "only the departments are replaced";
}

TEST_F(ReviewContactCellsTest, ARequiredFieldIsCheckedByItsIds)
{
    struct Case {
        Json value;
        const char* message;
    };
    // The check counts ids, not names. "unsynced-user" has no name to show, yet it satisfies the
    // field; judging by the visible text would block a form that is filled in.
    const Case cases[] = {
        { Json::array(), "\"参与人\"是必填项" },
        { Json::array({ "unsynced-user" }), "" },
        { Json::array({ "u1" }), "" },
    };
    for (const auto& c : cases) {
        auto cell = contactCell(contactField("contactSelect", c.value, true));
        EXPECT_EQ(cell->validateCell(), c.message) << c.value.dump();
    }
}

TEST_F(ReviewContactCellsTest, MultipleChoiceAndTheScopeNote)
{
    struct Case {
        const char* type;
        int selectType;
        bool multiple;
    };
    // For contactSelect the selectType decides, 0 for one and 1 for several. The org and scopeList
    // fields allow several even with 0.
    for (const auto& c : { Case { "contactSelect", 0, false }, Case { "contactSelect", 1, true },
             Case { "departmentSelect", 1, true }, Case { "org", 0, true }, Case { "scopeList", 0, true } })
        EXPECT_EQ(contactCell(contactField(c.type, Json::array(), false, c.selectType))->allowSelectMultiple(), c.multiple)
            << c.type << c.selectType;

    auto scope = contactCell(contactField("scopeList", Json::array(), false, 0, "抄送人"));
    EXPECT_EQ(scope->titleLabel()->text(), std::string("抄送人") + ReviewTableViewCell_scopeList::kNote);
    auto noted = ReviewTableViewCell_scopeList::changeNSString("抄送人(可选)", platform::Font::systemFont(15),
        platform::Color::black());
    EXPECT_EQ(noted.text(), "抄送人(可选)") << "a title with its own note gets none added";
    // Positions 0 to 2 are 抄送人 and position 3 is the opening bracket, so the note turns grey from
    // there while the title keeps the colour passed in.
    EXPECT_EQ(noted.attributesAt(3).color, platform::Color::rgb(197, 197, 197));
    EXPECT_EQ(noted.attributesAt(0).color, platform::Color::black());
}

TEST_F(ReviewContactCellsTest, TheRowOpensThePickerOrTheReadOnlyList)
{
    Json form = { { "id", "trip" }, { "type", "trip" }, { "name", "出差单" },
        { "children", Json::array({ contactField("org", Json::array({ "u1" })) }) } };
    routes.addForm(form);
    auto screen = openNew("trip");
    auto cell = std::dynamic_pointer_cast<ReviewTableViewCell_contactSelect>(cellOf(*screen, "f"));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver->tap(cell->clickArea()));
    auto picker = std::dynamic_pointer_cast<QZContactBookViewController>(navigation->topViewController());
    ASSERT_TRUE(picker);
    // A field of type "org" also lets groups be picked, which the picker is told when it opens.
    EXPECT_TRUE(picker->selGroup());
    // The choice is handed to the cell directly instead of through the picker's rows. Taking it
    // must also close the picker and mark the form as changed, as checked next.
    cell->pickContacts({ "u2" }, { "d1" }, {});
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(cell->textField()->text(), "销售部、李华");
    EXPECT_TRUE(screen->dataHasBeenChanged());

    auto readOnly = contactCell(contactField("contactSelect", Json::array({ "u1", "nobody" })), false);
    // This cell was built outside any form, so it is hung into the screen on top before it is
    // asked to present its list.
    navigation->topViewController()->view()->addSubview(readOnly);
    readOnly->presentSelectContactVC();
    driver->settle();
    auto list = std::dynamic_pointer_cast<ReviewContactListVC>(navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->contactList().size(), 1u) << "unknown ids are left out of the list";
}

} // namespace
