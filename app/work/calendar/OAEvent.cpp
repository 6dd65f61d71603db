/*
 * Translates calendar events between the service's JSON and memory, and orders, compares and
 * copies them. Reading starts at eventWithDictionary, which hands contacts to OAContact and
 * attachments to attachmentsFromArray; dictionaryFromEvent is the way out, but not an exact
 * mirror, as some keys are written in another shape than they are read. The helpers at the top
 * carry the shared rules: JSON null counts as absent, milliseconds become seconds, and contacts
 * are compared by id. Sorting and day checks rest on the event's time range.
 */
#include "work/calendar/OAEvent.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/categories/DictionaryAdditions.h"
#include "SDK/categories/StringToNumber.h"
#include "contacts/Contact.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "work/calendar/OAContact.h"

#include <algorithm>
#include <cmath>

namespace {

// Seconds; compareEvent treats two moments closer than this as equal and goes on to its next
// criterion.
constexpr double kSameMoment = 0.01;
// Seconds; isEqualToContentOfEvent sees a changed reminder only from this difference on.
constexpr double kSameAlarmOffset = 0.1;

// The pointer refers into dict, so it is valid only while dict lives unchanged. A key holding JSON
// null gives nullptr just like a missing key.
const Json* member(const Json& dict, const char* key)
{
    auto it = dict.find(key);
    return it == dict.end() || it->is_null() ? nullptr : &*it;
}

// A moment the service sent in milliseconds; nothing when it sent none.
std::optional<double> dateOf(const Json& dict, const char* key)
{
    // Absent has to stay apart from 0, which is a real moment in 1970. A value of 1700000000500
    // becomes 1700000000.5 seconds.
    if (!member(dict, key))
        return std::nullopt;
    return jsonDoubleAtPath(dict, key, 0) / 1000;
}

std::optional<std::string> optionalTextOf(const Json& dict, const char* key)
{
    // A missing text stays unset instead of becoming empty, so dictionaryFromEvent can leave its
    // key out.
    if (!member(dict, key))
        return std::nullopt;
    return jsonStringAtPath(dict, key);
}

std::vector<std::string> eventIdTexts(const Json& array)
{
    std::vector<std::string> ids;
    if (array.is_array())
        for (const auto& id : array)
            ids.push_back(jsonDescription(id));
    return ids;
}

// No contact and a contact without an id both give empty text. Callers use this in reverse: a
// non-empty result proves that the pointer is set.
std::string cidOf(const std::shared_ptr<Contact>& contact)
{
    return contact ? contact->cid() : std::string();
}

std::vector<std::shared_ptr<OAContact>> copies(const std::vector<std::shared_ptr<OAContact>>& invitees)
{
    std::vector<std::shared_ptr<OAContact>> copied;
    // A null invitee is copied as null, which keeps the list's length and positions.
    for (const auto& invitee : invitees)
        copied.push_back(invitee ? invitee->copy() : nullptr);
    return copied;
}

// Compares position by position, so the ids 7, 9 and 9, 7 count as different. A null invitee and
// one without a contact both compare as the empty id.
bool sameInviteeIds(const std::vector<std::shared_ptr<OAContact>>& a, const std::vector<std::shared_ptr<OAContact>>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (cidOf(a[i] ? a[i]->contact() : nullptr) != cidOf(b[i] ? b[i]->contact() : nullptr))
            return false;
    return true;
}

bool sameAttachment(const FileItem& a, const FileItem& b)
{
    // Both items must hold the same kind of pointer before going on, because std::get on b throws
    // for the other kind. A record and a file are therefore never the same attachment.
    if (a.index() != b.index())
        return false;
    if (const auto* record = std::get_if<std::shared_ptr<OAFileCenterRecord>>(&a)) {
        const auto& other = std::get<std::shared_ptr<OAFileCenterRecord>>(b);
        // An empty pointer matches nothing, not even another empty one.
        return *record && other && (*record)->Id() == other->Id();
    }
    const auto& file = std::get<std::shared_ptr<OAFileCenterFile>>(a);
    const auto& other = std::get<std::shared_ptr<OAFileCenterFile>>(b);
    return file && other && file->fileID() == other->fileID();
}

// The sign of a difference of moments, ignoring differences below 0.01 s.
int orderOf(std::optional<double> a, std::optional<double> b)
{
    // A missing moment counts as 0, so it sorts before any date after 1970, and two missing ones
    // are equal. For 100.0 and 100.5 the difference is -0.5 and the result -1; for 100.0 and
    // 100.004 it is 0.
    const double difference = a.value_or(0) - b.value_or(0);
    if (std::fabs(difference) < kSameMoment)
        return 0;
    return difference < 0 ? -1 : 1;
}

} // namespace

std::shared_ptr<OAEvent> OAEvent::eventWithDictionary(const Json& dict)
{
    // Only a missing or null id is refused here. An id that reads as empty text still yields an
    // event, which eventsFromArray then drops.
    if (!dict.is_object() || !member(dict, "id"))
        return nullptr;
    auto event = std::make_shared<OAEvent>();
    event->eventIdentifier_ = jsonStringAtPath(dict, "id");
    event->title_ = optionalTextOf(dict, "content");
    event->inviteStatus_ = static_cast<std::int32_t>(jsonIntegerAtPath(dict, "inviteStatus", 0));
    // Older replies leave the flag out: the user was then among the invitees.
    const auto invited = jsonStringAtPath(dict, "isInvited");
    event->isInvited_ = invited.empty() || boolValue(invited);
    // Each end is set only when the service sent it; otherwise the range keeps its initial value
    // for that end.
    if (auto start = dateOf(dict, "startAt"))
        event->timeRange_.setStartTime(start);
    if (auto end = dateOf(dict, "endAt"))
        event->timeRange_.setEndTime(end);
    event->lastModifiedDate_ = dateOf(dict, "updatedAt");
    event->creationDate_ = dateOf(dict, "createdAt");
    if (const auto* creator = member(dict, "createdByIdInfo"))
        event->creatorIdInfo_ = Contact::fromDict(*creator);
    if (const auto* updater = member(dict, "updatedByIdInfo"))
        event->lastUpdaterIdInfo_ = Contact::fromDict(*updater);
    event->location_ = optionalTextOf(dict, "loc");
    event->note_ = optionalTextOf(dict, "note");
    event->enableAlarm_ = getBoolValueForKey(dict, "alert", false);
    // Milliseconds to seconds: -900000 becomes -900, a reminder 15 minutes before the start.
    event->relativeAlarmOffset_ = jsonDoubleAtPath(dict, "alertTime", 0) / 1000;
    event->commentCount_ = getLongLongValueValueForKey(dict, "commentCount", 0);
    // The ids go into a set, so a person listed twice counts once in likeCount(). Entries without
    // an id are ignored.
    for (const auto& like : jsonArrayAtPath(dict, "likeList"))
        if (auto id = jsonStringAtPath(like, "createdById"); like.is_object() && !id.empty())
            event->likeIDList_.insert(std::move(id));
    // Without this object the counts stay 0 and the lists empty; the creator is added only when
    // the service sent counts.
    if (const auto* invitedInfo = member(dict, "invited"); invitedInfo && invitedInfo->is_object()) {
        const auto& info = *invitedInfo;
        event->rejectedCount_ = getLongLongValueValueForKey(info, "refused", 0);
        // The service counts without the creator; the event counts with.
        event->acceptedCount_ = getLongLongValueValueForKey(info, "accepted", 0) + 1;
        event->personCount_ = getLongLongValueValueForKey(info, "total", 0) + 1;
        event->userInvitees_ = eventIdTexts(jsonArrayAtPath(info, "singleInviteItems"));
        event->groupInvitees_ = eventIdTexts(jsonArrayAtPath(info, "groupInviteItems"));
        event->departmentInvitees_ = eventIdTexts(jsonArrayAtPath(info, "departmentInviteItems"));
        // Relies on creatorIdInfo_ having been read above. If the creator is unknown the id is
        // empty and nobody is filtered out. Only the contact lists are filtered; the id lists
        // above are taken as sent.
        const auto creatorId = cidOf(event->creatorIdInfo_);
        event->userInviteesInfo_ = OAContact::instancesFromArray(jsonArrayAtPath(info, "singleInviteItemsInfo"), creatorId);
        event->groupInviteesInfo_ = OAContact::instancesFromArray(jsonArrayAtPath(info, "groupInviteItemsInfo"), creatorId);
        event->departmentInviteesInfo_ =
            OAContact::instancesFromArray(jsonArrayAtPath(info, "departmentInviteItemsInfo"), creatorId);
    }
    event->files_ = attachmentsFromArray(jsonArrayAtPath(dict, "newAttachments"));
    if (const auto* customer = member(dict, "associateCustomer"); customer && customer->is_object())
        event->customer_ = *customer;
    Json images = Json::array();
    for (const auto& image : jsonArrayAtPath(dict, "attachments")) {
        // Both forms end up as a single entry: a text is taken as it is, an object is reduced to
        // its own URL or, failing that, to one built from its id. Anything else is skipped, so an
        // event just read holds no picture dictionaries.
        if (image.is_string()) {
            images.push_back(image);
        } else if (image.is_object()) {
            auto url = jsonObjectAtPath(image, "url");
            images.push_back(isNonEmptyString(url) ? url : Json(resourceUrl(jsonStringAtPath(image, "id"))));
        }
    }
    event->images_ = std::move(images);
    return event;
}

std::vector<std::shared_ptr<OAEvent>> OAEvent::eventsFromArray(const Json& array)
{
    std::vector<std::shared_ptr<OAEvent>> events;
    if (!array.is_array())
        return events;
    for (const auto& element : array)
        if (auto event = eventWithDictionary(element); event && !event->eventIdentifier_.empty())
            events.push_back(std::move(event));
    return events;
}

Json OAEvent::dictionaryFromEvent(const OAEvent& event)
{
    Json dict = Json::object();
    if (!event.eventIdentifier_.empty())
        dict["id"] = event.eventIdentifier_;
    if (event.title_)
        dict["content"] = *event.title_;
    dict["inviteStatus"] = event.inviteStatus_;
    // Written as the number 1 or 0, not as a JSON boolean; "alert" below follows the same form.
    dict["isInvited"] = event.isInvited_ ? 1 : 0;
    if (auto start = numberFromDate(event.timeRange_.startTime()))
        dict["startAt"] = *start;
    if (auto end = numberFromDate(event.timeRange_.endTime()))
        dict["endAt"] = *end;
    if (auto updated = numberFromDate(event.lastModifiedDate_))
        dict["updatedAt"] = *updated;
    if (auto created = numberFromDate(event.creationDate_))
        dict["createdAt"] = *created;
    // The non-empty id also guarantees that creatorIdInfo_ is set, which the toDict() call needs.
    // A contact without an id is left out altogether. The updater is handled alike.
    if (auto id = cidOf(event.creatorIdInfo_); !id.empty()) {
        dict["createdById"] = id;
        dict["createdByIdInfo"] = event.creatorIdInfo_->toDict();
    }
    if (auto id = cidOf(event.lastUpdaterIdInfo_); !id.empty()) {
        dict["updatedById"] = id;
        dict["updatedByIdInfo"] = event.lastUpdaterIdInfo_->toDict();
    }
    if (event.location_)
        dict["loc"] = *event.location_;
    if (event.note_)
        dict["note"] = *event.note_;
    dict["alert"] = event.enableAlarm_ ? 1 : 0;
    // Back to milliseconds, -900 becoming -900000. Unlike the moments above, it does not pass
    // through numberFromDate and is sent as a floating-point number.
    dict["alertTime"] = event.relativeAlarmOffset_ * 1000;
    dict["commentCount"] = event.commentCount_;
    Json likes = Json::array();
    // The set yields the likers sorted by id, not in the order the service listed them.
    for (const auto& id : event.likeIDList_)
        likes.push_back({ { "createdById", id } });
    dict["likeList"] = std::move(likes);
    Json invited = { { "refused", event.rejectedCount_ }, { "accepted", event.acceptedCount_ },
        { "total", event.personCount_ } };
    if (!event.userInvitees_.empty())
        invited["singleInviteItems"] = event.userInvitees_;
    if (!event.groupInvitees_.empty())
        invited["groupInviteItems"] = event.groupInvitees_;
    if (!event.departmentInvitees_.empty())
        invited["departmentInviteItems"] = event.departmentInvitees_;
    dict["invited"] = std::move(invited);
    if (!event.files_.empty())
        dict["newAttachments"] = attachmentsToArray(event.files_);
    // Reading takes the whole customer object from "associateCustomer"; writing sends just its id,
    // under "customerId".
    if (event.customer_.is_object())
        if (auto id = jsonObjectAtPath(event.customer_, "id"); !isAbsent(id) && !id.is_null())
            dict["customerId"] = id;
    if (!event.images_.empty())
        dict["attachments"] = event.images_;
    return dict;
}

std::optional<std::int64_t> OAEvent::numberFromDate(std::optional<double> date)
{
    if (!date)
        return std::nullopt;
    // A moment whose milliseconds no integer holds (a server's garbage, or
    // not a number at all) is no moment to send back.
    const double milliseconds = *date * 1000;
    return int64IfRepresentable(milliseconds);
}

std::vector<FileItem> OAEvent::attachmentsFromArray(const Json& array)
{
    std::vector<FileItem> files;
    if (!array.is_array())
        return files;
    // The index counts skipped elements too, because it supplies the ids below: for a text
    // followed by two bare files, the files get -1 and -2.
    for (std::size_t i = 0; i < array.size(); ++i) {
        const auto& element = array[i];
        if (!element.is_object())
            continue;
        if (element.contains("fileMetaDataDTO")) {
            files.emplace_back(std::make_shared<OAFileCenterRecord>(element));
            continue;
        }
        // A bare file has no record of its own: its position, negated, keeps
        // it apart from the server's records.
        auto record = std::make_shared<OAFileCenterRecord>();
        // If the file can't be read, the record is still added, with its id but no file set here.
        if (auto file = OAFileCenterFile::instanceFromDict(element))
            record->setFile(file->copy());
        record->setId(-static_cast<std::int64_t>(i));
        files.emplace_back(std::move(record));
    }
    return files;
}

Json OAEvent::attachmentsToArray(const std::vector<FileItem>& files)
{
    Json array = Json::array();
    // Empty pointers are skipped. attachmentsFromArray produces records only, so the file branch
    // serves lists given to setFiles.
    for (const auto& item : files) {
        if (const auto* record = std::get_if<std::shared_ptr<OAFileCenterRecord>>(&item)) {
            if (*record)
                array.push_back((*record)->dict());
        } else if (const auto& file = std::get<std::shared_ptr<OAFileCenterFile>>(item)) {
            array.push_back(file->dict());
        }
    }
    return array;
}

int OAEvent::compareEvent(const OAEvent& a, const OAEvent& b)
{
    // A non-zero order decides at once; later criteria are consulted only on a tie.
    if (int order = orderOf(a.timeRange_.startTime(), b.timeRange_.startTime()))
        return order;
    if (int order = orderOf(a.timeRange_.endTime(), b.timeRange_.endTime()))
        return order;
    return orderOf(a.creationDate_, b.creationDate_);
}

std::vector<std::shared_ptr<OAEvent>> OAEvent::sortedEventsByDefault(std::vector<std::shared_ptr<OAEvent>> events)
{
    // Nulls have to go before sorting, since the comparison dereferences both pointers. The stable
    // sort leaves events that compare equal in their incoming order.
    events.erase(std::remove(events.begin(), events.end(), nullptr), events.end());
    std::stable_sort(events.begin(), events.end(),
        [](const auto& a, const auto& b) { return compareEvent(*a, *b) < 0; });
    return events;
}

double OAEvent::abusoluteAlarmDate() const
{
    if (!enableAlarm_ || !timeRange_.startTime())
        return kDistantFuture;
    // The offset is added with its sign: a start of 1000 and an offset of -900 give 100.
    return *timeRange_.startTime() + relativeAlarmOffset_;
}

bool OAEvent::validInTime(const OATimeRange& range) const
{
    return timeRange_.intersectWith(range).has_value();
}

bool OAEvent::validInDate(std::optional<double> date) const
{
    if (!date)
        return false;
    const auto& calendar = Calendar::defaultCalendar();
    const auto day = calendar.components(*date);
    // Rebuilding the moment from year, month and day alone drops the time, so 15:30 becomes 00:00
    // of the same day.
    const double midnight = calendar.dateFromComponents(day.year, day.month, day.day);
    return validInTime(OATimeRange(midnight, midnight + kSecondsPerDay));
}

bool OAEvent::isEqualToContentOfEvent(const OAEvent& other) const
{
    if (!timeRange_.isEqualToRange(other.timeRange_) || title_ != other.title_ || location_ != other.location_
        || note_ != other.note_ || enableAlarm_ != other.enableAlarm_)
        return false;
    // The offset matters only while the reminder is on: two events with it off are equal here even
    // with offsets of -900 and 0.
    if (enableAlarm_ && std::fabs(relativeAlarmOffset_ - other.relativeAlarmOffset_) >= kSameAlarmOffset)
        return false;
    // Compares the contact lists, not the id lists, so a change made through setUserInvitees alone
    // goes unnoticed.
    if (!sameInviteeIds(userInviteesInfo_, other.userInviteesInfo_)
        || !sameInviteeIds(groupInviteesInfo_, other.groupInviteesInfo_)
        || !sameInviteeIds(departmentInviteesInfo_, other.departmentInviteesInfo_))
        return false;
    // The equal sizes make indexing other.files_ valid in the loop below.
    if (files_.size() != other.files_.size())
        return false;
    for (std::size_t i = 0; i < files_.size(); ++i)
        if (!sameAttachment(files_[i], other.files_[i]))
            return false;
    return images_ == other.images_;
}

std::string OAEvent::description() const
{
    return "内容:" + title_.value_or("(null)") + "\n时间:" + timeRange_.description();
}

std::shared_ptr<OAEvent> OAEvent::copy() const
{
    // The memberwise copy still shares every pointer with this event; the lists of invitees and
    // attachments are then replaced by copies. The creator and updater stay shared, so a change
    // inside those contacts shows in both events.
    auto event = std::make_shared<OAEvent>(*this);
    event->userInviteesInfo_ = copies(userInviteesInfo_);
    event->groupInviteesInfo_ = copies(groupInviteesInfo_);
    event->departmentInviteesInfo_ = copies(departmentInviteesInfo_);
    std::vector<FileItem> files;
    for (const auto& item : files_) {
        // Empty pointers keep their place and their kind, so the copied list matches the original
        // in length and order.
        if (const auto* record = std::get_if<std::shared_ptr<OAFileCenterRecord>>(&item))
            files.emplace_back(*record ? (*record)->copy() : nullptr);
        else if (const auto& file = std::get<std::shared_ptr<OAFileCenterFile>>(item))
            files.emplace_back(file->copy());
        else
            files.emplace_back(std::shared_ptr<OAFileCenterFile>());
    }
    event->files_ = std::move(files);
    return event;
}

void OAEvent::setImages(Json v)
{
    // Anything but a list becomes an empty one, keeping the promise that images() is always a
    // list.
    images_ = v.is_array() ? std::move(v) : Json::array();
}
