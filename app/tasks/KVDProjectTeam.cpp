#include "tasks/KVDProjectTeam.h"

#include "SDK/NetClient/JsonAccess.h"
#include "tasks/KVDProject.h"

KVDProjectTeam::KVDProjectTeam()
{
    setChineseDescription("团队");
}

void KVDProjectTeam::setSerializedDictionary(const Json& dict)
{
    QRBModel::setSerializedDictionary(dict);
    std::string id = jsonStringAtPath(dict, "id");
    setObjectId(id.empty() ? jsonStringAtPath(dict, "ownerId") : std::move(id));
    teamName_ = jsonStringAtPath(dict, "title");
    teamDescription_ = jsonStringAtPath(dict, "description");
    participatorsInfo_ = Contact::fromDicts(jsonObjectAtPath(dict, "participatorsInfo"));
    leadersInfo_ = Contact::fromDicts(jsonObjectAtPath(dict, "leadersInfo"));
    projects_ = objectsWithArrayOfDictionaries<KVDProject>(jsonObjectAtPath(dict, "projects"));
}
