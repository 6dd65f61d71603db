#pragma once
#include <memory>
#include <string>
#include <vector>

#include "SDK/NetClient/QRBModel.h"
#include "tasks/KVDProjectMemberContainer.h"

class KVDProject;

// A team: a named group of leaders and members that owns projects.
class KVDProjectTeam : public QRBModel, public KVDProjectMemberContainer {
public:
    KVDProjectTeam();
    // The team's id is its "id", else its "ownerId".
    void setSerializedDictionary(const Json& dict) override;
    // The same fields in new lists of the same elements.
    std::shared_ptr<KVDProjectTeam> copy() const { return std::make_shared<KVDProjectTeam>(*this); }

    bool isValid() const { return !objectId().empty(); }
    bool isEqual(const KVDProjectTeam* other) const { return other && other->isValid() && other->objectId() == objectId(); }

    const std::string& teamName() const { return teamName_; }
    void setTeamName(std::string v) { teamName_ = std::move(v); }
    const std::string& teamDescription() const { return teamDescription_; }
    void setTeamDescription(std::string v) { teamDescription_ = std::move(v); }
    const std::vector<std::shared_ptr<KVDProject>>& projects() const { return projects_; }
    void setProjects(std::vector<std::shared_ptr<KVDProject>> v) { projects_ = std::move(v); }

private:
    std::string teamName_;
    std::string teamDescription_;
    std::vector<std::shared_ptr<KVDProject>> projects_;
};
