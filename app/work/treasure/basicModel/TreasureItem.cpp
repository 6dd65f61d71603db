/*
 * Turns the JSON of saved favourites into typed items. The type code of a favourite gives a class
 * name through TreasureStore, the name gives a factory from a process-wide map, and the new item
 * then reads itself: initWithDictionary takes the common fields, rejects incomplete favourites and
 * calls the virtual configWithDictionary with the payload member that the store names for the
 * code. Subclasses read only their own fields there. The kind tests go back to the same table, so
 * code, class name and C++ type have to agree.
 */
#include "work/treasure/basicModel/TreasureItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/categories/StringDateDisplay.h"
#include "contacts/Contact.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "files/WorkFile.h"
#include "work/treasure/manager/TreasureStore.h"

namespace {

// A static inside the function is built on first use, so a registration made during start-up finds
// the map ready whatever the order of initialisation. The keys have to match the names
// TreasureStore returns, or the favourite makes no item.
std::map<std::string, TreasureItem::Factory>& itemClasses()
{
    static std::map<std::string, TreasureItem::Factory> classes {
        { "TreasureWorkItem", &TreasureWorkItem::create },
        { "TreasureTaskItem", &TreasureTaskItem::create },
        { "TreasureOutdoorItem", &TreasureOutdoorItem::create },
        { "TreasureTextItem", &TreasureTextItem::create },
        { "TreasureImageItem", &TreasureImageItem::create },
        { "TreasureFileItem", &TreasureFileItem::create },
        { "TreasureAudioItem", &TreasureAudioItem::create },
        { "TreasureLinkItem", &TreasureLinkItem::create },
    };
    return classes;
}

// A member stored as sent: only a text counts.
std::optional<std::string> textMember(const Json& dict, const char* key)
{
    if (!dict.is_object())
        return std::nullopt;
    const auto found = dict.find(key);
    if (found == dict.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// Position 0 as the search limit makes rfind a prefix test: an address further inside the text
// does not count.
bool isWebAddress(const std::string& text)
{
    return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

} // namespace

TreasureItem::TreasureItem() = default;
TreasureItem::~TreasureItem() = default;

// An existing name is replaced; an empty factory removes the name, after which favourites of that
// class are left out of lists.
void TreasureItem::registerItemClass(const std::string& className, Factory factory)
{
    if (factory)
        itemClasses()[className] = std::move(factory);
    else
        itemClasses().erase(className);
}

std::shared_ptr<TreasureItem> TreasureItem::makeItemOfClass(const std::string& className)
{
    const auto found = itemClasses().find(className);
    return found == itemClasses().end() ? nullptr : found->second();
}

std::shared_ptr<TreasureItem> TreasureItem::treasureWithDictionary(const Json& dict)
{
    if (!dict.is_object())
        return nullptr;
    const auto className = TreasureStore::typeTo_dataModel(jsonStringAtPath(dict, "favoriteObjectType"));
    if (!className)
        return nullptr;
    auto item = makeItemOfClass(*className);
    // initWithDictionary can fail after filling some fields, so a rejected item is dropped here
    // rather than returned half read.
    if (!item || !item->initWithDictionary(dict))
        return nullptr;
    return item;
}

std::vector<std::shared_ptr<TreasureItem>> TreasureItem::treasuresWithDictionaries(const Json& dicts)
{
    std::vector<std::shared_ptr<TreasureItem>> items;
    if (!dicts.is_array())
        return items;
    for (const auto& dict : dicts)
        if (auto item = treasureWithDictionary(dict))
            items.push_back(std::move(item));
    return items;
}

bool TreasureItem::initWithDictionary(const Json& dict)
{
    if (!dict.is_object())
        return false;
    treasureId_ = jsonStringAtPath(dict, "id");
    createdAt_ = jsonStringAtPath(dict, "createdAt");
    objectType_ = jsonStringAtPath(dict, "favoriteObjectType");
    objectId_ = jsonStringAtPath(dict, "favoriteObjectId");
    objectCreatedByIdInfo_ = Contact::fromDict(jsonDictionaryAtPath(dict, "objectCreatedByIdInfo"));
    if (!Contact::qrb_isValid(objectCreatedByIdInfo_)) {
        // The directory's entry of the author when the favourite carries
        // only the id.
        objectCreatedByIdInfo_.reset();
        const auto user = ContactLookup::getUserWithId(jsonStringAtPath(dict, "objectCreatedById"));
        if (QPAddressBookUser::qrb_isValid(user))
            objectCreatedByIdInfo_ = std::make_shared<Contact>(*user);
    }
    // Presence is enough, so a member holding null passes. Which member is read is decided later
    // by the type table, not by this test.
    const bool hasPayload = dict.contains("favoriteWorkObject") || dict.contains("msgObject") || dict.contains("linksObject");
    if (treasureId_.empty() || createdAt_.empty() || !Contact::qrb_isValid(objectCreatedByIdInfo_) || objectType_.empty() || !hasPayload)
        return false;
    kengCreatedByIdInfo_ = Contact::fromDict(jsonDictionaryAtPath(dict, "createdByIdInfo"));
    dateCreated_ = formatedDateStringStyleFull(createdAt_);
    Json payload = Json::object();
    if (const auto key = TreasureStore::typeTo_dataDictionaryKey(objectType_))
        payload = jsonDictionaryAtPath(dict, *key);
    // This virtual call reaches the subclass because the object is fully built by now; the same
    // call from the constructor would run the empty base version.
    configWithDictionary(payload);
    rawDict_ = std::make_shared<const Json>(dict);
    return true;
}

void TreasureItem::configWithDictionary(const Json&) { }

const Json& TreasureItem::rawDict() const
{
    static const Json empty = Json::object();
    return rawDict_ ? *rawDict_ : empty;
}

// Needs both the code and the dynamic type. When the table names TreasureWorkItem, a
// TreasureTaskItem with that code passes too, since it derives from it. A class registered under a
// name not listed here can be made but fails the kind tests until a branch is added.
bool TreasureItem::isKind(const char* code) const
{
    if (objectType_ != code)
        return false;
    const auto className = TreasureStore::typeTo_dataModel(code);
    if (!className)
        return false;
    // An instance of the table's class or of a class derived from it.
    if (*className == "TreasureWorkItem")
        return dynamic_cast<const TreasureWorkItem*>(this);
    if (*className == "TreasureTaskItem")
        return dynamic_cast<const TreasureTaskItem*>(this);
    if (*className == "TreasureOutdoorItem")
        return dynamic_cast<const TreasureOutdoorItem*>(this);
    if (*className == "TreasureTextItem")
        return dynamic_cast<const TreasureTextItem*>(this);
    if (*className == "TreasureAudioItem")
        return dynamic_cast<const TreasureAudioItem*>(this);
    if (*className == "TreasureImageItem")
        return dynamic_cast<const TreasureImageItem*>(this);
    if (*className == "TreasureFileItem")
        return dynamic_cast<const TreasureFileItem*>(this);
    if (*className == "TreasureLinkItem")
        return dynamic_cast<const TreasureLinkItem*>(this);
    return false;
}

bool TreasureItem::isReport() const { return isKind("101"); }
bool TreasureItem::isTask() const { return isKind("103"); }
bool TreasureItem::isAnnouncement() const { return isKind("104"); }
bool TreasureItem::isPost() const { return isKind("105"); }
bool TreasureItem::isOutdoor() const { return isKind("106"); }
bool TreasureItem::isText() const { return isKind("108"); }
bool TreasureItem::isAudio() const { return isKind("109"); }
bool TreasureItem::isImage() const { return isKind("110"); }
bool TreasureItem::isFile() const { return isKind("111"); }
bool TreasureItem::isLink() const { return isKind("112"); }

void TreasureWorkItem::configWithDictionary(const Json& payload)
{
    title_ = jsonStringAtPath(payload, "title");
    content_ = jsonStringAtPath(payload, "content");
    for (const auto& attachment : jsonArrayAtPath(payload, "attachments")) {
        if (!attachment.is_string())
            continue;
        const auto text = attachment.get<std::string>();
        // A text goes into imagesUrlStrings_ in any case, but into imagesURLs_ only with a scheme
        // mark and no blank. So "a.png" is in the first list alone, and the indexes of the two
        // need not match.
        imagesUrlStrings_.push_back(text);
        if (!text.empty() && text.find("://") != std::string::npos && text.find_first_of(" \t\r\n") == std::string::npos)
            imagesURLs_.push_back(text);
    }
    for (const auto& file : jsonArrayAtPath(payload, "newAttachments"))
        if (file.is_object())
            files_.push_back(std::make_shared<WorkFile>(file));
}

void TreasureTaskItem::configWithDictionary(const Json& payload)
{
    TreasureWorkItem::configWithDictionary(payload);
    dueTo_ = textMember(payload, "dueDate");
    if (dueTo_ && !dueTo_->empty()) {
        // The text is wrapped in a small object because the integer helper reads by path.
        // Milliseconds become whole seconds by integer division: "1500" gives 1. A text that gives
        // no integer leaves dueDate_ unset while dueTo_ keeps it.
        const auto milliseconds = jsonOptionalIntegerAtPath(Json { { "d", *dueTo_ } }, "d");
        if (milliseconds)
            dueDate_ = *milliseconds / 1000;
    }
}

void TreasureOutdoorItem::configWithDictionary(const Json& payload)
{
    TreasureWorkItem::configWithDictionary(payload);
    poiTitle_ = textMember(payload, "poi").value_or("");
    const auto place = textMember(payload, "place");
    // A missing, non-text or empty place gives the fixed notice, so poiAddress_ is not empty after
    // this.
    poiAddress_ = place && !place->empty() ? *place : kNoPlaceText;
}

void TreasureTextItem::configWithDictionary(const Json& payload)
{
    text_ = textMember(payload, "text").value_or("");
}

void TreasureImageItem::configWithDictionary(const Json& payload)
{
    originalImageUrl_ = jsonStringAtPath(payload, "url");
}

void TreasureFileItem::configWithDictionary(const Json& payload)
{
    file_ = std::make_shared<WorkFile>(payload);
}

void TreasureAudioItem::configWithDictionary(const Json& payload)
{
    const double seconds = jsonDoubleAtPath(payload, "duration", 0);
    char text[64];
    // NaN or infinity would print as a word, so they become "0.0"; 3.14 becomes "3.1".
    std::snprintf(text, sizeof text, "%.1f", std::isfinite(seconds) ? seconds : 0.0);
    audioDuration_ = text;
    audioId_ = jsonStringAtPath(payload, "id");
    audioLength_ = std::max<std::int64_t>(0, jsonIntegerAtPath(payload, "length", 0));
    if (audioId_.find("://") == std::string::npos) {
        audioUrl_ = ServerEnvironment::instance().urlForResourceId(audioId_);
        return;
    }
    // An address in the id: only one of our own files.
    const std::string& base = ServerEnvironment::instance().FILE_BASE_URL();
    // An empty base is excluded because it would be a prefix of any id. "/../" is refused since
    // such a path keeps the prefix yet leads out of the base. When a test fails, audioUrl_ stays
    // empty and audioId_ still holds what was sent.
    if (isWebAddress(audioId_) && !base.empty() && isWebAddress(base) && audioId_.rfind(base, 0) == 0
        && audioId_.find("/../") == std::string::npos)
        audioUrl_ = audioId_;
}

void TreasureLinkItem::configWithDictionary(const Json& payload)
{
    linkUrl_ = jsonStringAtPath(payload, "url");
    linkTitle_ = jsonStringAtPath(payload, "title");
}
