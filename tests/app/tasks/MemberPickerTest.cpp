/*
 * Drives the member pickers that KVDSelectMemberManager opens, one for a task of a project, one
 * for the project's own members and one for a task outside projects. Each test opens a picker,
 * changes the selection, taps the confirm button and checks what the completion was given and
 * whether the picker has left the navigation stack. The driver settles the screens before they are
 * looked at, and runUntil waits for loading and replies. Project requests are answered through
 * routes on the fixture's fake service.
 */
#include "app/contacts/ContactScreensFixture.h"

#include "platform/ui/Button.h"
#include "support/ProjectRoutes.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDSelectMemberManager.h"

namespace memberpickertest {

using testsupport::ProjectRoutes;
using Ids = std::vector<std::string>;

// Each call makes a new object, so a picker that recognises one of these people does so by what
// the contact holds, not by its pointer.
std::shared_ptr<Contact> person(const std::string& id)
{
    auto contact = std::make_shared<Contact>();
    contact->setCid(id);
    contact->setContactType(Contact::kTypeUser);
    return contact;
}

// The organisation of the contact screens, and project p1 led by u1 (me)
// with the participators u2 and u6.
class MemberPickerTest : public ContactScreensFixture {
protected:
    void SetUp() override
    {
        ContactScreensFixture::SetUp();
        signInAs(false, false);
        project = QRBModel::objectWithDictionary<KVDProject>({ { "id", "p1" },
            { "leadersInfo", Json::array({ { { "id", "u1" }, { "type", "0" } } }) },
            { "participatorsInfo", Json::array({ { { "id", "u2" }, { "type", "0" } }, { { "id", "u6" }, { "type", "0" } } }) } });
    }
    // Flattens the sections into a set, because the tests care who is offered, not under which
    // heading or in what order. Empty pointers are skipped.
    static std::set<std::string> idsOfSections(const QZContactDoc::Sections& sections)
    {
        std::set<std::string> ids;
        for (const auto& section : sections)
            for (const auto& contact : section)
                if (contact)
                    ids.insert(contact->cid());
        return ids;
    }

    ProjectRoutes routes { service };
    std::shared_ptr<KVDProject> project;
};

TEST_F(MemberPickerTest, ProjectTaskOffersExactlyItsMembersPreselected)
{
    // Has no value until the completion runs, which keeps "not called" apart from "called with
    // nobody".
    std::optional<std::vector<std::string>> picked;
    auto screen = KVDSelectMemberManager::selectMemberForTaskWithProject(project, "", { person("u2") },
        [&](const Contact::List& list) { picked = idsOf(list); });
    driver.settle();
    auto picker = std::dynamic_pointer_cast<QZGroupContactBookViewController>(screen);
    ASSERT_TRUE(picker);
    ASSERT_EQ(navigation->topViewController(), picker);
    // The members arrive after the picker is shown. Not loading is not enough by itself, since it
    // would also hold with nothing in the list yet.
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        return !picker->bInLoading() && !picker->listContent().empty();
    }));
    EXPECT_EQ(idsOfSections(picker->listContent()), (std::set<std::string> { "u1", "u2", "u6" }));
    EXPECT_EQ(idsOf(picker->selectedContent()), (Ids { "u2" }));
    EXPECT_EQ(picker->screenTitle(), KVDSelectMemberManager::kPrincipalsTitle);

    // u2 was ticked from the start, so tapping u6 adds to the selection and the completion gets u2
    // and then u6.
    tapRow(*picker->tableView(), picker->listContent(), "u6");
    driver.tap(picker->okbtn());
    driver.settle();
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, (Ids { "u2", "u6" }));
    EXPECT_NE(navigation->topViewController(), picker);
}

TEST_F(MemberPickerTest, SavingMembersKeepsOneselfAndStaysOpenOnFailure)
{
    routes.reply("PUT", "/api/projects/member/update", ProjectRoutes::failure("40012", "项目不存在"));
    // One call of the completion. sent has a value when the server took the members and none when
    // it refused them.
    struct Answer {
        std::optional<Contact::List> sent;
        std::optional<std::string> message;
        StatusKind kind;
    };
    std::vector<Answer> answers;
    auto picker = KVDSelectMemberManager::selectMemberForMemberContainerStuffAndSendToServer(project,
        [&](const auto& sent, const auto& message, StatusKind kind) { answers.push_back({ sent, message, kind }); });
    driver.settle();
    ASSERT_EQ(navigation->topViewController(), picker);
    EXPECT_EQ(idsOf(picker->selectedContacts()), (Ids { "u1", "u2", "u6" }));

    // Unticking oneself.
    picker->changeSelUser(person("u1"));
    EXPECT_EQ(idsOf(picker->selectedContacts()), (Ids { "u2", "u6" }));
    driver.tap(picker->okbtn());
    ASSERT_TRUE(testsupport::runUntil([&] { return answers.size() == 1; }));
    const auto sent = requestsTo("PUT", "/api/projects/member/update");
    ASSERT_EQ(sent.size(), 1u);
    // u1 was unticked but is still sent, put behind the selection: u2, u6 becomes u2, u6, u1.
    // Whoever edits the members cannot drop themselves this way.
    EXPECT_EQ(sent[0].json().value_or(Json())["memberIds"], Json::array({ "u2", "u6", "u1" }));
    EXPECT_FALSE(answers[0].sent);
    EXPECT_EQ(answers[0].message, "项目不存在");
    driver.settle();
    EXPECT_EQ(navigation->topViewController(), picker);
    // A refused update must leave the project as it was, with its two participators, and the
    // picker open for another try.
    EXPECT_EQ(project->participatorsInfo().size(), 2u);

    routes.reply("PUT", "/api/projects/member/update", ProjectRoutes::success({
        { "leadersInfo", Json::array({ { { "id", "u1" } } }) },
        { "participatorsInfo", Json::array({ { { "id", "u2" } }, { { "id", "u6" } } }) } }));
    // Taps again without touching the selection, so the same members go out and just the server's
    // answer differs. This time the completion gets the list and the picker closes.
    driver.tap(picker->okbtn());
    ASSERT_TRUE(testsupport::runUntil([&] { return answers.size() == 2; }));
    ASSERT_TRUE(answers[1].sent);
    EXPECT_EQ(idsOf(*answers[1].sent), (Ids { "u2", "u6", "u1" }));
    driver.settle();
    EXPECT_NE(navigation->topViewController(), picker);
}

TEST_F(MemberPickerTest, TaskOutsideProjectsOffersTheCompanyAndJoinsUsersBeforeDepartments)
{
    std::optional<std::vector<std::string>> picked;
    // Without a project there are no members to limit the choice to, so another kind of picker
    // opens than for p1.
    auto screen = KVDSelectMemberManager::selectMemberForTaskWithProject(nullptr, "", { person("u2") },
        [&](const Contact::List& list) { picked = idsOf(list); });
    driver.settle();
    auto picker = std::dynamic_pointer_cast<QZContactBookViewController>(screen);
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->needFavorite());
    EXPECT_EQ(picker->selectMode(), QZContactBookViewController::kSelectModePicking);
    // A department can be picked here next to people. The completion gets one joined list with
    // users ahead of departments, here u2 and then d4.
    auto department = std::make_shared<Contact>();
    department->setCid("d4");
    department->setContactType(Contact::kTypeDepartment);
    picker->changeSelUser(department);
    driver.tap(picker->okbtn());
    driver.settle();
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, (Ids { "u2", "d4" }));
}

} // namespace memberpickertest
