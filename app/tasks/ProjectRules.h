#pragma once
#include <cstdint>
#include <string>
#include <vector>

class KVDProject;
class KVDProjectTeam;

// What the signed-in user may do in a project or a team. Every rule takes
// the user's id; an empty id is nobody and is granted nothing.

// Leaders of the project.
bool canMoveBoard(const KVDProject& project, const std::string& userId);
bool canAddBoard(const KVDProject& project, const std::string& userId);
bool canDeleteBoard(const KVDProject& project, const std::string& userId);
bool canRenameBoard(const KVDProject& project, const std::string& userId);
bool canChangePrivacy(const KVDProject& project, const std::string& userId);
bool canDeleteProject(const KVDProject& project, const std::string& userId);
bool currentUserIsProjectLeader(const KVDProject& project, const std::string& userId);
// Leaders and participators.
bool canMoveTask(const KVDProject& project, const std::string& userId);
bool canAddTask(const KVDProject& project, const std::string& userId);
bool canPostNewActivity(const KVDProject& project, const std::string& userId);
bool canPostComment(const KVDProject& project, const std::string& userId);
bool canPraiseActivity(const KVDProject& project, const std::string& userId);
bool canEnterNetDisk(const KVDProject& project, const std::string& userId);
bool currentUserIsProjectMember(const KVDProject& project, const std::string& userId);
bool currentUserIsProjectParticipator(const KVDProject& project, const std::string& userId);
inline bool canViewCommentDetail(const KVDProject&) { return true; }
// The creator recorded on the project is the user.
bool currentUserIsProjectOwner(const KVDProject& project, const std::string& userId);
// The privacies the user may choose: none unless a leader.
std::vector<std::int64_t> availablePrivacies(const KVDProject& project, const std::string& userId);

bool currentUserIsTeamLeader(const KVDProjectTeam& team, const std::string& userId);
