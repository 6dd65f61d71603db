/*
 * Reads a vote's id and title from JSON and writes both back as text.
 */
#include "SDK/customViews/attachments/VoteModel.h"

namespace {

std::string voteText(const Json& dict, const char* key)
{
    if (!dict.is_object())
        return {};
    const auto it = dict.find(key);
    if (it == dict.end())
        return {};
    if (it->is_string())
        return it->get<std::string>();
    // A number id 42 becomes "42", and dict() then writes it back as a string.
    return it->is_number() ? it->dump() : std::string();
}

} // namespace

VoteModel::VoteModel(const Json& dict)
    : QZModel(dict)
    , voteId_(voteText(dict, "id"))
    , voteTitle_(voteText(dict, "title"))
{
}

Json VoteModel::dict() const
{
    return Json { { "id", voteId_ }, { "title", voteTitle_ } };
}
