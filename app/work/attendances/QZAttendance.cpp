#include "work/attendances/QZAttendance.h"

#include "contacts/Contact.h"

namespace {

std::optional<std::string> attendanceText(const Json& dict, const char* key)
{
    auto it = dict.find(key);
    if (it == dict.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace

QZAttendance::QZAttendance() : createdByUser_(Contact::fromDict(Json::object())) { }

QZAttendance::QZAttendance(const Json& dict) : QZAttendance()
{
    if (!dict.is_object())
        return;
    type_ = attendanceText(dict, "type");
    attendanceId_ = attendanceText(dict, "id");
    place_ = attendanceText(dict, "place");
    time_ = attendanceText(dict, "createdAt");
    customerName_ = attendanceText(dict, "title");
    auto author = dict.find("createdByIdInfo");
    if (author != dict.end() && author->is_object())
        createdByUser_ = Contact::fromDict(*author);
}
