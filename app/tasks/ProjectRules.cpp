/*
 * Grants project permissions by reducing each one to a role check: board changes, privacy and
 * deletion need a leader, while task, activity, comment and net disk actions need a member. The
 * role checks pass the given id on to the project or team, so nothing here keeps state or looks up
 * the signed-in user. Tightening one role check therefore tightens each permission built on it.
 */
#include "tasks/ProjectRules.h"

#include "tasks/KVDProject.h"
#include "tasks/KVDProjectTeam.h"

bool currentUserIsProjectLeader(const KVDProject& project, const std::string& userId)
{
    return project.isMyLeader(userId);
}
bool canMoveBoard(const KVDProject& p, const std::string& u) { return currentUserIsProjectLeader(p, u); }
bool canAddBoard(const KVDProject& p, const std::string& u) { return currentUserIsProjectLeader(p, u); }
bool canDeleteBoard(const KVDProject& p, const std::string& u) { return currentUserIsProjectLeader(p, u); }
bool canRenameBoard(const KVDProject& p, const std::string& u) { return currentUserIsProjectLeader(p, u); }
bool canChangePrivacy(const KVDProject& p, const std::string& u) { return currentUserIsProjectLeader(p, u); }
bool canDeleteProject(const KVDProject& p, const std::string& u) { return currentUserIsProjectLeader(p, u); }

bool currentUserIsProjectMember(const KVDProject& project, const std::string& userId)
{
    return project.isMyMember(userId);
}
bool canMoveTask(const KVDProject& p, const std::string& u) { return currentUserIsProjectMember(p, u); }
bool canAddTask(const KVDProject& p, const std::string& u) { return currentUserIsProjectMember(p, u); }
bool canPostNewActivity(const KVDProject& p, const std::string& u) { return currentUserIsProjectMember(p, u); }
bool canPostComment(const KVDProject& p, const std::string& u) { return currentUserIsProjectMember(p, u); }
bool canPraiseActivity(const KVDProject& p, const std::string& u) { return currentUserIsProjectMember(p, u); }
bool canEnterNetDisk(const KVDProject& p, const std::string& u) { return currentUserIsProjectMember(p, u); }

bool currentUserIsProjectParticipator(const KVDProject& project, const std::string& userId)
{
    return project.isMyParticipator(userId);
}

bool currentUserIsProjectOwner(const KVDProject& project, const std::string& userId)
{
    const auto& creator = project.createdByIdInfo();
    // The creator may be absent, so it is tested before its id is read. The empty id is refused
    // explicitly, as a creator recorded without an id would otherwise match it.
    return creator && !userId.empty() && creator->cid() == userId;
}

std::vector<std::int64_t> availablePrivacies(const KVDProject& project, const std::string& userId)
{
    // Uses the same rule as the change itself, so nobody is offered a choice they may not make.
    // The list then depends on the project's owner id, not on the user.
    if (!canChangePrivacy(project, userId))
        return {};
    return KVDProject::availablePrivacyForTeamId(project.ownerId());
}

bool currentUserIsTeamLeader(const KVDProjectTeam& team, const std::string& userId)
{
    return team.isMyLeader(userId);
}
