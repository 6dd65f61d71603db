/*
 * Keeps a project's team and visibility consistent by changing one to suit the other, depending on
 * which was chosen last. refusal is the final check before sending, and catches pairs that were
 * set without these corrections.
 */
#include "projects/KVDProjectOwnership.h"

#include "tasks/KVDProject.h"
#include "tasks/KVDProjectTeam.h"

bool KVDProjectOwnership::hasTeam() const
{
    return team && !team->objectId().empty();
}

void KVDProjectOwnership::ownerWins()
{
    // Public suits either owner, so it is left as it is; only private and team are swapped.
    if (hasTeam() && privacy == KVDProject::kPrivacyPrivate)
        privacy = KVDProject::kPrivacyTeam;
    else if (!hasTeam() && privacy == KVDProject::kPrivacyTeam)
        privacy = KVDProject::kPrivacyPrivate;
}

void KVDProjectOwnership::visibilityWins()
{
    // Team visibility without a team is not repaired here, since no team can be made up; refusal
    // reports it.
    if (hasTeam() && privacy == KVDProject::kPrivacyPrivate)
        team.reset();
}

std::vector<std::int64_t> KVDProjectOwnership::offeredPrivacies() const
{
    if (hasTeam())
        return { KVDProject::kPrivacyTeam, KVDProject::kPrivacyPublic };
    return { KVDProject::kPrivacyPrivate, KVDProject::kPrivacyPublic };
}

std::optional<std::string> KVDProjectOwnership::refusal(const std::string& trimmedName) const
{
    // The name is checked first, so with several problems the missing name is the one reported.
    if (trimmedName.empty())
        return std::string(kNameMissing);
    if (privacy == KVDProject::kPrivacyPrivate && hasTeam())
        return std::string(kPrivateWithTeam);
    if (privacy == KVDProject::kPrivacyTeam && !hasTeam())
        return std::string(kTeamWithoutTeam);
    return std::nullopt;
}

std::string KVDProjectOwnership::privacyRowText(std::int64_t privacy)
{
    // A code without a title yields just "项目".
    return KVDProject::privacyTitleForPrivacy(privacy).value_or(std::string()) + "项目";
}
