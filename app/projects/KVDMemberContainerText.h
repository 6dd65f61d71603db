#pragma once
#include <memory>
#include <string>

class KVDProjectMemberContainer;

// A member container named as the member screens name it: "项目" for a
// project, "团队" for a team.
std::string kvd_chineseDescription(const KVDProjectMemberContainer& container);
bool kvd_isProjectContainer(const KVDProjectMemberContainer& container);
