/*
 * Walks nested objects by a slash-separated path with a moving pointer, so no part of the reply is
 * copied.
 */
#include "crm/foundation/CrmJsonMembers.h"

const Json& crmArrayAtPath(const Json& value, std::string_view path)
{
    // Static, so that the reference returned for a failed path outlives the call.
    static const Json empty = Json::array();
    const Json* at = &value;
    while (true) {
        const auto slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        if (!at->is_object())
            return empty;
        const auto member = at->find(step);
        if (member == at->end())
            return empty;
        at = &*member;
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return at->is_array() ? *at : empty;
}
