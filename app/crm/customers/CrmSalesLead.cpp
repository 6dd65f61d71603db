/*
 * Fills a lead from one reply object, the base class reading it first and the seven texts after; a
 * value that is no object leaves those texts empty.
 */
#include "crm/customers/CrmSalesLead.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"

CrmSalesLead::CrmSalesLead(const Json& dict)
{
    if (!dict.is_object())
        return;
    initWithDictionary(dict);
    name_ = jsonStringAtPath(dict, "name");
    industry_ = jsonStringAtPath(dict, "industry");
    contact_ = jsonStringAtPath(dict, "contact");
    mobile_ = jsonStringAtPath(dict, "mobile");
    phone_ = jsonStringAtPath(dict, "phone");
    province_ = jsonStringAtPath(dict, "province");
    city_ = jsonStringAtPath(dict, "city");
}
