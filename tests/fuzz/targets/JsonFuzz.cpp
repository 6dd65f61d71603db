// The service's replies: the transport's JSON reader, the envelope every
// request's completion gets, and the typed readers that pick members out of it.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QRBModel.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZModel.h"
#include "SDK/categories/DictionaryAdditions.h"
#include "platform/foundation/JsonParse.h"
#include "platform/net/HttpResponse.h"

namespace {

// Each key costs a full copy of the dictionary in readMembers, so without a limit the work would
// grow with the square of the member count.
constexpr std::size_t kMaxKeys = 16;

// Takes any JSON value, not just an object: for an array, items() gives the indexes as keys, "0",
// "1" and so on, so the readers are also asked for named members of something that has none.
void readMembers(const Json& dict)
{
    // Each value is asked for as every one of these kinds, so most requests do not match its real
    // type.
    static const Json::value_t kinds[] = { Json::value_t::null, Json::value_t::object, Json::value_t::array,
        Json::value_t::string, Json::value_t::boolean, Json::value_t::number_integer };
    std::size_t count = 0;
    for (const auto& [key, value] : dict.items()) {
        // The count rises before the test, so 16 members are read and the 17th ends the loop.
        if (++count > kMaxKeys)
            break;
        getStringValueForKey(dict, key, "-");
        getIntValueForKey(dict, key, -1);
        getLongLongValueValueForKey(dict, key, -1);
        getBoolValueForKey(dict, key, true);
        getObjForKey(dict, key, Json::object());
        for (auto kind : kinds)
            objectForKeyOfType(dict, key, kind);
        getDateForKey(dict, key);
        getTimeValueForKey(dict, key, 0);
        isBlankString(value);
        nonNilString(value);
        dictionaryWithArray(value);
        // Keys are paths too, and a key may hold "/" and indexes.
        jsonObjectAtPath(dict, key);
        jsonStringAtPath(dict, key);
        jsonIntegerAtPath(dict, key, -1);
        jsonOptionalIntegerAtPath(dict, key);
        jsonDoubleAtPath(dict, key, -1);
        jsonArrayAtPath(dict, key);
        jsonDictionaryAtPath(dict, key);
        // The setters work on a copy because key and value refer into dict, which is still being
        // iterated.
        Json copy = dict;
        setSafeObject(copy, key, value);
        setSafeInteger(copy, key, jsonIntegerAtPath(dict, key, 0), 0);
    }
}

// A reply read with its list handed out element by element is the reply
// read whole; nothing goes out of a reply that is not whole JSON with status
// "0".
void readStreamingList(std::string_view data)
{
    const std::vector<std::string> path { "data", "items" };
    Json elements = Json::array();
    const Json skeleton
        = platform::parseJsonStreamingList(data, path, [&](Json&& element) { elements.push_back(std::move(element)); });
    // The same read without a callback must build the same value, so a caller can check a reply
    // before any element is handed out.
    const Json checked = platform::parseJsonStreamingList(data, path, nullptr);
    const Json whole = platform::parseJson(data);
    if (!skeleton.is_discarded()) {
        fuzzCheck(checked == skeleton, "checking the list builds what reading it does");
        Json rebuilt = skeleton;
        // The order of the tests matters: on this non-const value operator[] would insert a
        // missing key, or throw on something that is no object.
        const bool listThere = rebuilt.is_object() && rebuilt.contains("data") && rebuilt["data"].is_object()
            && rebuilt["data"].contains("items") && rebuilt["data"]["items"].is_array();
        fuzzCheck(listThere || elements.empty(), "elements come only from the list the value holds");
        // For {"data":{"items":[1,2]}} the callback collects 1 and 2, and putting [1,2] back under
        // "items" must give what the plain parser reads.
        if (listThere)
            rebuilt["data"]["items"] = elements;
        fuzzCheck(rebuilt == whole, "the list read element by element is the list read whole");
    }
    Json sent = Json::array();
    Json replyData;
    const auto reply = QZClient::readReplyWithList(
        data, "items", [&](Json&& element) { sent.push_back(std::move(element)); }, replyData);
    // One element sent is enough to require both status "0" and text that parsed to its end; a
    // reply that fails either must have sent none.
    fuzzCheck(sent.empty() || (reply.status == "0" && !checked.is_discarded()), "elements go out of whole replies only");
}

void fuzzJson(std::string_view data)
{
    readStreamingList(data);
    platform::HttpResponse response;
    response.statusCode = 200;
    response.body = std::string(data);
    // A body that is no JSON becomes the absent value, so the envelope code is run on that case as
    // well.
    const Json body = response.json().value_or(jsonAbsent());

    // The envelope as requestWithAPI and httpRequestWithURL deliver it.
    auto completion = [](const Json& reply, const std::optional<std::string>&, const std::optional<std::string>&) {
        Json member = reply.is_object() && reply.contains("data") ? reply["data"] : jsonAbsent();
        jsonStringFromObject(member);
    };
    // The same body goes through with the flag set and then cleared, so one input covers both
    // settings.
    QZClient::instance().parseHttpResult(body, "http://api.quorbel.com/x", "", &response, true, completion);
    QZClient::instance().parseHttpResult(body, "http://api.quorbel.com/x", "", &response, false, completion);

    const Json parsed = dictionaryWithJsonString(data);
    if (isAbsent(parsed))
        return;
    // Broken text reads as U+FFFD, so what was read is UTF-8 throughout and
    // the strict writer, which throws on anything else, takes it.
    bool strictlyWritable = true;
    // dump() throws type_error on invalid UTF-8. It is caught here so that the failure is reported
    // by the check with its message; other exceptions still pass through.
    try {
        static_cast<void>(parsed.dump());
    } catch (const Json::type_error&) {
        strictlyWritable = false;
    }
    fuzzCheck(strictlyWritable, "every text read is valid UTF-8");
    const std::string written = jsonStringFromObject(parsed);
    // Values are compared, not texts, since spacing and key order may change in the writing.
    fuzzCheck(dictionaryWithJsonString(written) == parsed, "the JSON text written reads back the same");

    // The paths mix names and indexes, among them "-1", which no array has, so steps that do not
    // fit the value are tried on objects, arrays and plain values alike.
    for (const char* path : { "status", "message", "data", "data/items", "data/items/0", "data/0/id", "0", "-1" }) {
        jsonObjectAtPath(parsed, path, Json::object());
        jsonStringAtPath(parsed, path);
        jsonIntegerAtPath(parsed, path, 0);
        jsonDoubleAtPath(parsed, path, 0);
    }
    // When there is no "data", the readers below get whatever stands for a missing value and must
    // take it too.
    const Json member = jsonObjectAtPath(parsed, "data");
    readMembers(parsed);
    readMembers(member);
    objectAtIndexOrNil(parsed, 0);
    notNilArray(member);

    // Pointers are used because a braced list of Json values would copy both.
    for (const Json* list : { &parsed, &member }) {
        auto newer = QRBModel::objectsWithArrayOfDictionaries<QRBModel>(*list);
        QRBModel::toDicts<QRBModel>(newer);
        QRBModel::areValid<QRBModel>(newer);
        QZModel::objectsWithArrayOfDictionaries<QZModel>(*list);
    }
}

[[maybe_unused]] const bool registeredJson = registerFuzzTarget("json", fuzzJson);

} // namespace
