/*
 * Fills the base part of a model from a reply's dictionary: the id as text, and a copy of the
 * dictionary, whole or without some members.
 */
#include "SDK/NetClient/QRBModel.h"

#include "SDK/NetClient/JsonAccess.h"

#include <algorithm>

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

void QRBModel::setSerializedDictionaryWithout(const Json& dict, std::initializer_list<std::string_view> nested)
{
    objectId_ = qrbModelIdOf(dict);
    if (!dict.is_object()) {
        debugRequestData_ = dict;
        return;
    }
    // Keys are compared at the top level alone: leaving out "projects" turns
    // {"id":7,"projects":[]} into {"id":7}.
    Json own = Json::object();
    for (auto it = dict.begin(); it != dict.end(); ++it)
        if (std::find(nested.begin(), nested.end(), std::string_view(it.key())) == nested.end())
            own.emplace(it.key(), it.value());
    debugRequestData_ = std::move(own);
}

Json QRBModel::serializedDictionary() const
{
    return Json(Json::value_t::discarded);
}
