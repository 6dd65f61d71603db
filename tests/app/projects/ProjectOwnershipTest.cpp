/*
 * Pins down the rules that tie a project's owning team to its visibility, without a screen.
 * ownerWins() fits the visibility to the team, visibilityWins() fits the team to the visibility,
 * offeredPrivacies() lists the choices and refusal() names the rule that is broken. Both tests
 * walk a table and build a new KVDProjectOwnership for each row.
 */
#include "projects/KVDProjectOwnership.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tasks/KVDProject.h"
#include "tasks/KVDProjectTeam.h"

namespace {

std::shared_ptr<KVDProjectTeam> ownershipTeam(const std::string& id)
{
    return QRBModel::objectWithDictionary<KVDProjectTeam>({ { "id", id }, { "title", "移动开发团队" } });
}

TEST(ProjectOwnershipTest, OwnerAndVisibilityHoldTogether)
{
    constexpr std::int64_t kPrivate = 0, kPublic = 1, kTeam = 2;
    struct Case {
        const char* team;
        std::int64_t privacy;
        // The visibility after ownerWins(): private becomes team when there is a team, team
        // becomes private when there is none, and public stays.
        std::int64_t ownerWinsPrivacy;
        bool visibilityWinsKeepsTeam;
        std::vector<std::int64_t> offered;
    };
    const Case cases[] = {
        { "t1", kPrivate, kTeam, false, { kTeam, kPublic } },
        { "t1", kPublic, kPublic, true, { kTeam, kPublic } },
        { "t1", kTeam, kTeam, true, { kTeam, kPublic } },
        { nullptr, kPrivate, kPrivate, false, { kPrivate, kPublic } },
        { nullptr, kPublic, kPublic, false, { kPrivate, kPublic } },
        { nullptr, kTeam, kPrivate, false, { kPrivate, kPublic } },
        // A team without an id counts as none.
        { "", kTeam, kPrivate, true, { kPrivate, kPublic } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.team ? c.team : "none") + " " + std::to_string(c.privacy));
        KVDProjectOwnership ownership { c.team ? ownershipTeam(c.team) : nullptr, c.privacy };
        EXPECT_EQ(ownership.offeredPrivacies(), c.offered);
        // Each rule works on its own copy, so both start from the same pair and can be compared
        // with it.
        auto owner = ownership;
        owner.ownerWins();
        EXPECT_EQ(owner.privacy, c.ownerWinsPrivacy);
        EXPECT_EQ(owner.team, ownership.team) << "the owner stays";
        auto visibility = ownership;
        visibility.visibilityWins();
        EXPECT_EQ(visibility.privacy, c.privacy) << "the visibility stays";
        // Without a team there is nothing to keep. The team with an empty id is checked, and team
        // visibility leaves it in place.
        if (c.team) {
            EXPECT_EQ(visibility.team != nullptr, c.visibilityWinsKeepsTeam);
        }
    }
}

// A missing name is reported before a mismatch of team and visibility, so the first two rows,
// which break both rules, expect the name's refusal.
TEST(ProjectOwnershipTest, RefusalsComeInOrder)
{
    struct Case {
        const char* name;
        bool team;
        std::int64_t privacy;
        const char* refusal;
    };
    const Case cases[] = {
        { "", true, 0, KVDProjectOwnership::kNameMissing },
        { "", false, 2, KVDProjectOwnership::kNameMissing },
        { "官网", true, 0, KVDProjectOwnership::kPrivateWithTeam },
        { "官网", false, 2, KVDProjectOwnership::kTeamWithoutTeam },
        { "官网", true, 2, nullptr },
        { "官网", true, 1, nullptr },
        { "官网", false, 1, nullptr },
        { "官网", false, 0, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.team ? " team " : " none ") + std::to_string(c.privacy));
        KVDProjectOwnership ownership { c.team ? ownershipTeam("t1") : nullptr, c.privacy };
        const auto refusal = ownership.refusal(c.name);
        // A null refusal in the table means the combination is accepted and no text is returned.
        if (c.refusal) {
            EXPECT_EQ(refusal, std::optional<std::string>(c.refusal));
        } else {
            EXPECT_FALSE(refusal);
        }
    }
    EXPECT_EQ(KVDProjectOwnership::privacyRowText(2), "团队项目");
    EXPECT_EQ(KVDProjectOwnership::privacyRowText(0), "私有项目");
}

} // namespace
