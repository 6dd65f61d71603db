/*
 * Names a member container by its run-time type: a KVDProject, or a class derived from it, is a
 * project and every other container a team.
 */
#include "projects/KVDMemberContainerText.h"

#include "tasks/KVDProject.h"
#include "tasks/KVDProjectMemberContainer.h"

bool kvd_isProjectContainer(const KVDProjectMemberContainer& container)
{
    // The pointer form of the cast gives null for another type, where a reference cast would
    // throw.
    return dynamic_cast<const KVDProject*>(&container) != nullptr;
}

std::string kvd_chineseDescription(const KVDProjectMemberContainer& container)
{
    return kvd_isProjectContainer(container) ? "项目" : "团队";
}
