#include "tasks/KVDProjectTeam.h"

#include "SDK/NetClient/JsonAccess.h"
#include "tasks/KVDProject.h"
#include "tasks/TaskValues.h"

KVDProjectTeam::KVDProjectTeam()
{
    setChineseDescription("团队");
}

void KVDProjectTeam::setSerializedDictionary(const Json& dict)
{
    // The projects and people become models of their own and are read in
    // place: a team of many projects is neither copied nor held twice.
    setSerializedDictionaryWithout(dict, { "projects", "participatorsInfo", "leadersInfo" });
    std::string id = jsonStringAtPath(dict, "id");
    setObjectId(id.empty() ? jsonStringAtPath(dict, "ownerId") : std::move(id));
    teamName_ = jsonStringAtPath(dict, "title");
    teamDescription_ = jsonStringAtPath(dict, "description");
    participatorsInfo_ = Contact::fromDicts(memberOf(dict, "participatorsInfo"));
    leadersInfo_ = Contact::fromDicts(memberOf(dict, "leadersInfo"));
    projects_ = objectsWithArrayOfDictionaries<KVDProject>(memberOf(dict, "projects"));
}
