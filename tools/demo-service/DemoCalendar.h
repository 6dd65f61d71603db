#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

// The demo world's calendar (world/calendar.json): events placed relative to
// the service's start ("daysFromNow", "startHour", "minutes") or to a user's
// first fetch ("minutesAfterSignIn"), with invitees and their answers,
// served on the "schedule" paths. Any thread.
class DemoCalendar {
public:
    struct Answer {
        std::string status = "0";
        std::string message;
        Json data;
    };
    struct Change {
        std::vector<std::string> userIds;  // who hears of it
        std::string eventId;
    };
    using NameOf = std::function<std::string(const std::string& userId)>;

    // From the world's "calendar" member; nothing and a reason for a bad one.
    static std::unique_ptr<DemoCalendar> fromSeed(const Json& seed, std::int64_t startMs, NameOf nameOf,
        std::string& error);

    // GET "schedule" with "startAt", "endAt", "updatedAt" (milliseconds, any
    // of them absent).
    Answer list(const std::string& userId, std::optional<std::int64_t> startAt, std::optional<std::int64_t> endAt,
        std::optional<std::int64_t> updatedAt);
    Answer byIds(const std::string& userId, const Json& body);
    Answer get(const std::string& userId, const std::string& eventId);
    Answer create(const std::string& userId, const Json& body);
    Answer update(const std::string& userId, const std::string& eventId, const Json& body);
    Answer remove(const std::string& userId, const std::string& eventId);
    Answer answerInvitation(const std::string& userId, const std::string& eventId, bool accept);
    // GET "schedule/<id>/invite": everyone in the event with his answer
    // ("singleInvited"; the creator accepted, 0 for no answer yet).
    Answer invitees(const std::string& userId, const std::string& eventId);
    // A colleague moves one of his events by half an hour (step n picks
    // which); everyone in it is to be told.
    std::optional<Change> colleagueChange(std::size_t step);
    // POST "schedule/sug": for each Beijing day of [startMs, endMs) on which
    // one of the users has an event he has not refused, the quarter hours it
    // covers, each with the ids of who is busy then ("busyQuarterMap").
    Answer busyQuarters(const std::vector<std::string>& userIds, std::int64_t startMs, std::int64_t endMs);

    // The name of a customer of the CRM (DemoCrmCustomers.h) that events
    // may link to; none for no such customer. Set before the seed's
    // events are attached; without it events link to no customer.
    using CustomerName = std::function<std::optional<std::string>(const std::string& customerId)>;
    void setCustomerName(CustomerName customerName) { customerName_ = std::move(customerName); }

    std::size_t eventCount();
    // Where the service serves the world's files ("<api>/files/"): the
    // pictures of events are given with their addresses there.
    void setFileBase(const std::string& base);

    struct Event {
        std::string id;
        std::string title;
        std::string creator;
        std::int64_t startMs = 0;
        std::int64_t endMs = 0;
        std::int64_t createdMs = 0;
        std::int64_t updatedMs = 0;
        std::optional<std::int64_t> afterSignInMs;  // placed at the user's first fetch
        std::int64_t durationMs = 0;
        std::optional<std::int64_t> reminderMs;  // before the start
        std::string location;
        std::string note;
        std::vector<std::string> invitees;
        std::map<std::string, int> answers;
        std::vector<std::string> pictureIds;  // among the world's files
        Json files = Json::array();           // file dictionaries
        std::string customerId;               // one of "customers"
    };

    // The pictures, files and customer of a seeded event (read with the
    // world's files); false for an unknown event or customer.
    bool attach(const std::string& eventId, std::vector<std::string> pictureIds, Json files, const std::string& customerId);

private:
    DemoCalendar() = default;
    std::string fileBase_;
    Json eventJson(const Event& event, const std::string& userId) const;
    bool sees(const Event& event, const std::string& userId) const;
    // A device's first whole fetch (no range, no updatedAt) counts as a
    // sign-in too.
    void placeForUser(const std::string& userId, bool freshDevice);
    void readBody(Event& event, const Json& body);
    std::optional<std::string> knownCustomer(const std::string& customerId) const;
    std::int64_t nextChange();

    std::mutex lock_;
    NameOf nameOf_;
    std::vector<Event> events_;
    std::set<std::string> deleted_;
    CustomerName customerName_;
    std::set<std::string> signedIn_;
    int nextId_ = 1;
    std::int64_t lastChangeMs_ = 0;
};

// The calendar's part of the demo world, and its place in the subsystem
// table (DemoSubsystems.cpp).
#include "DemoWorld.h"

class DemoRouteTable;
struct DemoServiceHooks;
namespace demoworld {
struct Seed;
}

struct DemoCalendarState {
    // Null when the world has no "calendar"; it keeps its own lock.
    std::shared_ptr<DemoCalendar> calendar;
};

void readCalendarSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addCalendarRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);
