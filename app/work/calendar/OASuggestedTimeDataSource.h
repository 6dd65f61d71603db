#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SDK/NetClient/ApiTypes.h"
#include "work/calendar/OATimeRange.h"

class Calendar;
class Contact;
class OASuggestedTime;

// The invitees of an event being set up and their busy maps by day, as the
// server reports them ("schedule/sug"). Main thread.
class OASuggestedTimeDataSource : public std::enable_shared_from_this<OASuggestedTimeDataSource> {
public:
    using ContactList = std::vector<std::shared_ptr<Contact>>;

    static std::shared_ptr<OASuggestedTimeDataSource> initWithUsersDepartmentsQuns(ContactList users,
        ContactList departs, ContactList quns);

    // "yyyy-MM-dd" of the local day, and back to that day's local midnight.
    static std::string keyForDate(double date);
    static std::optional<double> dateForKey(const std::string& key);
    // The whole local days from the one `before` days ahead of the date to
    // the one `after` days after it: from the first's midnight to the
    // midnight that ends the last, however long the days in between are.
    static OATimeRange wholeDaysAround(double date, int before, int after);

    std::shared_ptr<OASuggestedTime> getLocalSuggestedTimeInDay(double date) const;
    bool needToLoadRemoteSuggestedTimeInDay(double date) const { return !getLocalSuggestedTimeInDay(date); }
    // Asks for the range; on success keeps each day's map (a later one
    // replaces an earlier one), then hands the reply on unchanged.
    void getRemoteSuggestedTimeIn(const OATimeRange& range, ApiCompletion completion);
    // POST "schedule/sug" with the range and the invitees' ids.
    void requestSuggestedTimeIn(const OATimeRange& range, ApiCompletion completion);
    const Calendar& calendar() const;

    const ContactList& users() const { return users_; }
    const ContactList& departs() const { return departs_; }
    const ContactList& quns() const { return quns_; }

private:
    ContactList users_;
    ContactList departs_;
    ContactList quns_;
    std::map<std::string, std::shared_ptr<OASuggestedTime>> allSuggestedTimes_;
};
