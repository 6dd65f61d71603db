#include "SDK/NetClient/QRBModel.h"

#include "SDK/NetClient/JsonAccess.h"

std::string qrbModelIdOf(const Json& dict)
{
    // Ids come as texts or numbers; both read as the id's text.
    return jsonStringAtPath(dict, "id");
}

void QRBModel::setSerializedDictionary(const Json& dict)
{
    debugRequestData_ = dict;
    objectId_ = qrbModelIdOf(dict);
}

Json QRBModel::serializedDictionary() const
{
    return Json(Json::value_t::discarded);
}
