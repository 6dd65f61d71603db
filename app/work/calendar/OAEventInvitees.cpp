/*
 * Fetches an event's invitees and sorts them by their answer. requestInvitees sends the query,
 * fromReply splits the reply's data into accepted, refused and unanswered ids, and sections turns
 * those into titled groups for display. creatorIdOfStoredEvent supplies the id that fromReply
 * leaves out of the lists.
 */
#include "work/calendar/OAEventInvitees.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/RequestFunctions.h"
#include "contacts/Contact.h"
#include "platform/net/QueryEncoding.h"
#include "store/LocalCache.h"
#include "work/calendar/OAEvent.h"

namespace {

// 1 or 2 as a number or as a text of that digit; 0 for anything else.
int inviteeAnswerOf(const Json& entry)
{
    const auto status = entry.find("inviteStatus");
    if (status == entry.end())
        return 0;
    if (status->is_number_integer()) {
        // Compared at full width before narrowing: 4294967297 cut to 32 bits would pass for 1.
        const auto value = status->get<long long>();
        return value == 1 || value == 2 ? static_cast<int>(value) : 0;
    }
    if (status->is_string()) {
        const auto& text = status->get_ref<const std::string&>();
        return text == "1" ? 1 : text == "2" ? 2 : 0;
    }
    return 0;
}

} // namespace

OAEventInvitees OAEventInvitees::fromReply(const Json& data, const std::string& creatorId)
{
    OAEventInvitees invitees;
    if (!data.is_object())
        return invitees;
    const auto list = data.find("singleInvited");
    if (list == data.end() || !list->is_array())
        return invitees;
    for (const auto& entry : *list) {
        if (!entry.is_object())
            continue;
        const auto user = entry.find("userId");
        if (user == entry.end() || !user->is_string() || user->get_ref<const std::string&>().empty())
            continue;
        const auto& id = user->get_ref<const std::string&>();
        // An empty creatorId switches this filter off, so nobody is left out.
        if (!creatorId.empty() && id == creatorId)
            continue;
        switch (inviteeAnswerOf(entry)) {
        case 1: invitees.accepted.push_back(id); break;
        case 2: invitees.refused.push_back(id); break;
        // A missing or unreadable answer lands here too, so the person is still listed.
        default: invitees.unknownStatus.push_back(id); break;
        }
    }
    return invitees;
}

std::string OAEventInvitees::creatorIdOfStoredEvent(const std::string& eventId)
{
    if (eventId.empty())
        return {};
    auto event = LocalCache::instance().eventWithID(eventId);
    // An event not in the cache or without a creator gives an empty id, which fromReply accepts.
    return event && event->creatorIdInfo() ? event->creatorIdInfo()->cid() : std::string();
}

bool OAEventInvitees::requestInvitees(const std::string& eventId, ApiCompletion completion)
{
    // On false nothing was sent and the completion is not called, so the caller must not wait for
    // it.
    if (eventId.empty())
        return false;
    apiRequest("schedule/" + platform::percentEncode(eventId) + "/invite", ApiRequestMethod::GET, Json::object(),
        std::move(completion));
    return true;
}

std::vector<OAEventInvitees::Section> OAEventInvitees::sections() const
{
    std::vector<Section> shown;
    const auto add = [&](const char* name, const std::vector<std::string>& ids) {
        if (!ids.empty())
            shown.push_back({ std::string(name) + "(" + std::to_string(ids.size()) + ")", ids });
    };
    // The order of these calls is the order of display, and an empty group gets no section: two
    // refused, none unanswered and five accepted give "已拒绝(2)" and "已接受(5)".
    add("已拒绝", refused);
    add("未处理", unknownStatus);
    add("已接受", accepted);
    return shown;
}
