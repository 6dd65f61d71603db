#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "files/FileItems.h"
#include "work/calendar/OATimeRange.h"
#include "platform/foundation/Json.h"
#include <nlohmann/json.hpp>

class Contact;
class OAContact;

// One calendar event: what the synchronisation reads from and writes to the
// service, the in-memory store indexes, the reminders read and the screens
// edit. Moments are seconds since 1970 (the service sends milliseconds); the
// reminder offset is in seconds, negative before the start.
class OAEvent {
public:
    // The moment that stands for "no reminder" (the year 4001).
    static constexpr double kDistantFuture = 64092211200.0;

    // --- The event JSON object of the service ---
    // Nothing unless a dictionary with an "id" (a number id becomes its
    // decimal text).
    static std::shared_ptr<OAEvent> eventWithDictionary(const Json& dict);
    // The events of the dictionaries with a non-empty id; an empty list for
    // anything but a list.
    static std::vector<std::shared_ptr<OAEvent>> eventsFromArray(const Json& array);
    // The event as the service takes it; absent values are left out.
    static Json dictionaryFromEvent(const OAEvent& event);
    // Whole milliseconds, cut toward zero; nothing for no date.
    static std::optional<std::int64_t> numberFromDate(std::optional<double> date);

    // Attachments as the service and the store write them: an element with
    // "fileMetaDataDTO" is a document-centre record, any other dictionary a
    // bare file wrapped in a record whose id is its position negated (0, -1,
    // -2, …). Non-dictionaries are skipped.
    static std::vector<FileItem> attachmentsFromArray(const Json& array);
    // Records as their record objects, files as their file-metadata objects.
    static Json attachmentsToArray(const std::vector<FileItem>& files);

    // --- Ordering ---
    // By start, then end, then creation; differences under 0.01 s count as
    // equal. -1, 0 or 1.
    static int compareEvent(const OAEvent& a, const OAEvent& b);
    static std::vector<std::shared_ptr<OAEvent>> sortedEventsByDefault(std::vector<std::shared_ptr<OAEvent>> events);

    // --- Questions ---
    // The start plus the offset when the reminder is on and there is a start;
    // otherwise kDistantFuture.
    double abusoluteAlarmDate() const;
    // The event's range meets the given one (touching counts).
    bool validInTime(const OATimeRange& range) const;
    // validInTime for the local day of the date (shared calendar); NO for no
    // date.
    bool validInDate(std::optional<double> date) const;
    // Same editable content: range, texts, reminder (offsets within 0.1 s),
    // invitee ids, attachments by id, pictures.
    bool isEqualToContentOfEvent(const OAEvent& other) const;
    // "内容:<title>\n时间:<range>".
    std::string description() const;
    // An independent copy: new lists with copies of their elements; the
    // range, dates and the creator and updater are carried over as they are.
    std::shared_ptr<OAEvent> copy() const;

    // --- Fields ---
    bool isInvited() const { return isInvited_; }
    void setIsInvited(bool v) { isInvited_ = v; }
    bool enableAlarm() const { return enableAlarm_; }
    void setEnableAlarm(bool v) { enableAlarm_ = v; }
    // 0 not answered, 1 accepted, 2 refused.
    std::int32_t inviteStatus() const { return inviteStatus_; }
    void setInviteStatus(std::int32_t v) { inviteStatus_ = v; }
    const std::string& eventIdentifier() const { return eventIdentifier_; }
    void setEventIdentifier(std::string v) { eventIdentifier_ = std::move(v); }
    const OATimeRange& timeRange() const { return timeRange_; }
    OATimeRange& timeRange() { return timeRange_; }
    void setTimeRange(const OATimeRange& v) { timeRange_ = v; }
    std::optional<double> lastModifiedDate() const { return lastModifiedDate_; }
    void setLastModifiedDate(std::optional<double> v) { lastModifiedDate_ = v; }
    std::optional<double> creationDate() const { return creationDate_; }
    void setCreationDate(std::optional<double> v) { creationDate_ = v; }
    const std::shared_ptr<Contact>& creatorIdInfo() const { return creatorIdInfo_; }
    void setCreatorIdInfo(std::shared_ptr<Contact> v) { creatorIdInfo_ = std::move(v); }
    const std::shared_ptr<Contact>& lastUpdaterIdInfo() const { return lastUpdaterIdInfo_; }
    void setLastUpdaterIdInfo(std::shared_ptr<Contact> v) { lastUpdaterIdInfo_ = std::move(v); }
    // Invitees for display; the creator is never among them.
    const std::vector<std::shared_ptr<OAContact>>& userInviteesInfo() const { return userInviteesInfo_; }
    void setUserInviteesInfo(std::vector<std::shared_ptr<OAContact>> v) { userInviteesInfo_ = std::move(v); }
    const std::vector<std::shared_ptr<OAContact>>& groupInviteesInfo() const { return groupInviteesInfo_; }
    void setGroupInviteesInfo(std::vector<std::shared_ptr<OAContact>> v) { groupInviteesInfo_ = std::move(v); }
    const std::vector<std::shared_ptr<OAContact>>& departmentInviteesInfo() const { return departmentInviteesInfo_; }
    void setDepartmentInviteesInfo(std::vector<std::shared_ptr<OAContact>> v) { departmentInviteesInfo_ = std::move(v); }
    // The same invitees as ids, as requests send them.
    const std::vector<std::string>& userInvitees() const { return userInvitees_; }
    void setUserInvitees(std::vector<std::string> v) { userInvitees_ = std::move(v); }
    const std::vector<std::string>& groupInvitees() const { return groupInvitees_; }
    void setGroupInvitees(std::vector<std::string> v) { groupInvitees_ = std::move(v); }
    const std::vector<std::string>& departmentInvitees() const { return departmentInvitees_; }
    void setDepartmentInvitees(std::vector<std::string> v) { departmentInvitees_ = std::move(v); }
    // Counts of people include the creator.
    std::int64_t acceptedCount() const { return acceptedCount_; }
    void setAcceptedCount(std::int64_t v) { acceptedCount_ = v; }
    std::int64_t rejectedCount() const { return rejectedCount_; }
    void setRejectedCount(std::int64_t v) { rejectedCount_ = v; }
    std::int64_t personCount() const { return personCount_; }
    void setPersonCount(std::int64_t v) { personCount_ = v; }
    std::int64_t commentCount() const { return commentCount_; }
    void setCommentCount(std::int64_t v) { commentCount_ = v; }
    // Always the number of likers; the stored count is only carried.
    std::int64_t likeCount() const { return static_cast<std::int64_t>(likeIDList_.size()); }
    void setLikeCount(std::int64_t v) { likeCount_ = v; }
    const std::set<std::string>& likeIDList() const { return likeIDList_; }
    void setLikeIDList(std::set<std::string> v) { likeIDList_ = std::move(v); }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> v) { title_ = std::move(v); }
    const std::optional<std::string>& location() const { return location_; }
    void setLocation(std::optional<std::string> v) { location_ = std::move(v); }
    const std::optional<std::string>& note() const { return note_; }
    void setNote(std::optional<std::string> v) { note_ = std::move(v); }
    double relativeAlarmOffset() const { return relativeAlarmOffset_; }
    void setRelativeAlarmOffset(double v) { relativeAlarmOffset_ = v; }
    // Document-centre records as the service sends them, or net-disk files
    // picked while editing.
    const std::vector<FileItem>& files() const { return files_; }
    void setFiles(std::vector<FileItem> v) { files_ = std::move(v); }
    // Pictures: URL texts, or dictionaries with the "id" of a picture
    // uploaded while editing. Always a list.
    const Json& images() const { return images_; }
    void setImages(Json v);
    // The linked CRM customer's object as the service sent it ("id" among
    // its members); null when none is linked.
    const Json& customer() const { return customer_; }
    void setCustomer(Json v) { customer_ = std::move(v); }

private:
    bool isInvited_ = false;
    bool enableAlarm_ = false;
    std::int32_t inviteStatus_ = 0;
    std::string eventIdentifier_;
    OATimeRange timeRange_;
    std::optional<double> lastModifiedDate_;
    std::optional<double> creationDate_;
    std::shared_ptr<Contact> creatorIdInfo_;
    std::shared_ptr<Contact> lastUpdaterIdInfo_;
    std::vector<std::shared_ptr<OAContact>> userInviteesInfo_;
    std::vector<std::shared_ptr<OAContact>> groupInviteesInfo_;
    std::vector<std::shared_ptr<OAContact>> departmentInviteesInfo_;
    std::vector<std::string> userInvitees_;
    std::vector<std::string> groupInvitees_;
    std::vector<std::string> departmentInvitees_;
    std::int64_t acceptedCount_ = 0;
    std::int64_t rejectedCount_ = 0;
    std::int64_t personCount_ = 0;
    std::int64_t commentCount_ = 0;
    std::int64_t likeCount_ = 0;
    std::set<std::string> likeIDList_;
    std::optional<std::string> title_;
    std::optional<std::string> location_;
    std::optional<std::string> note_;
    double relativeAlarmOffset_ = 0;
    std::vector<FileItem> files_;
    Json images_ = Json::array();
    Json customer_;
};
