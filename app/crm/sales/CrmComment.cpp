#include "crm/sales/CrmComment.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"

CrmComment::CrmComment(const Json& dict)
{
    if (!dict.is_object())
        return;
    commentId_ = jsonOptionalIntegerAtPath(dict, "id");
    customerId_ = jsonOptionalIntegerAtPath(dict, "customerId");
    // Integer division: 999 ms after a full second still read as that second.
    createDate_ = static_cast<double>(jsonIntegerAtPath(dict, "createdAt", 0) / 1000);
    for (const auto& code : jsonArrayAtPath(dict, "operations"))
        if (code.is_string())
            operations_.push_back(code.get<std::string>());
}

bool CrmComment::hasAuthorization(const std::string& code) const
{
    return std::find(operations_.begin(), operations_.end(), code) != operations_.end();
}
