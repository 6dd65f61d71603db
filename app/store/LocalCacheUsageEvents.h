#pragma once
#include <mutex>
#include <vector>

class AmbushPointModel;

// The usage events waiting for their batch upload: the table "ambush" of the
// Common database while a user's databases are open, and the user-default
// list "AmbushLogout" while they are not (before login, after logout), so
// that no recorded event is lost. Callable from any thread.
class LocalCacheUsageEvents {
public:
    // Into the table when the Common database is open, else appended to the
    // user-default list ({"log": text}, written through at once).
    void insertAmbush(const AmbushPointModel& event);
    // Clears both places.
    void removeOldAmbush();
    // Removes these events, one stored entry each, from both places: events
    // recorded since they were read stay for the next upload.
    void removeAmbush(const std::vector<AmbushPointModel>& events);
    // The list's events first, in list order, then the table's rows.
    std::vector<AmbushPointModel> queryAllAmbush();

protected:
    LocalCacheUsageEvents() = default;
    ~LocalCacheUsageEvents() = default;

private:
    // Events are recorded from threads of their own: the list's
    // read-append-write must not lose one of two at the same time.
    std::mutex logoutListLock_;
};

constexpr const char* kAmbushLogout = "AmbushLogout";
