/*
 * Turns one record of a server reply into typed fields and compares two records by what a row
 * would show. Parsing is lenient: a missing or mistyped value leaves its field empty and the rest
 * is still read.
 */
#include "work/attendances/QZAttendance.h"

#include <cstdint>
#include <tuple>

#include "contacts/Contact.h"

namespace {

// A value of another type counts as absent: "id": 7 gives nullopt, not "7".
std::optional<std::string> attendanceText(const Json& dict, const char* key)
{
    auto it = dict.find(key);
    if (it == dict.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace

QZAttendance::QZAttendance() : createdByUser_(Contact::fromDict(Json::object())) { }

// Delegates first, so the author is set even when dict is not an object and the body returns
// early.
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

bool QZAttendance::showsSameAs(const QZAttendance& other) const
{
    using Author = std::tuple<std::string, std::string, std::string, std::uint64_t, std::string>;
    // Compares authors by value, as each parsed record gets its Contact from its own fromDict
    // call. A null author counts as one with empty texts and type 0.
    const auto author = [](const QZAttendance& a) -> Author {
        const auto& c = a.createdByUser();
        if (!c)
            return {};
        return { c->cid(), c->fullname(), c->imageUrl(), c->contactType(), c->defaultIcon() };
    };
    return attendanceId_ == other.attendanceId_ && type_ == other.type_ && customerName_ == other.customerName_
        && place_ == other.place_ && time_ == other.time_ && author(*this) == author(other);
}
