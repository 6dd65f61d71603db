/*
 * Runs the lead search and keeps the two filter menus. menuData answers from memory, which it
 * fills from the user defaults on first use; with nothing stored it calls refreshMenuData, whose
 * two requests write into one shared object. takeMenu copies that object to the defaults and to
 * memory and then posts the change, but only when both menus are in it.
 */
#include "crm/customers/CrmSalesLeadsDic.h"

#include <charconv>
#include <string>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/customers/CrmSalesLead.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// read separates "not looked yet" from "looked and found nothing"; menus alone is absent in both
// cases.
struct MenuState {
    bool read = false;
    Json menus = jsonAbsent();
};

MenuState& menuState()
{
    static MenuState state;
    return state;
}

// A version of the server as a path segment: an integer only.
std::string versionSegment(const Json& version)
{
    if (version.is_number_integer() || version.is_number_unsigned())
        return version.dump();
    if (version.is_string()) {
        const std::string& text = version.get_ref<const std::string&>();
        std::int64_t n = 0;
        // The whole text must be a number that fits 64 bits: "12" gives 12 and "007" gives 7,
        // while "12a" and "-3" fall through to 0.
        auto r = std::from_chars(text.data(), text.data() + text.size(), n);
        if (r.ec == std::errc() && r.ptr == text.data() + text.size() && n >= 0)
            return std::to_string(n);
    }
    return "0";
}

void menuRequest(const std::string& path, std::function<void(const Json&)> success, CrmFailureBlock failure)
{
    crmGetRequest(path, Json::object(),
        [success = std::move(success)](const Json& reply) {
            if (success)
                success(jsonDictionaryAtPath(reply, "data"));
        },
        std::move(failure));
}

// One menu's reply into the shared working object; stored and announced
// once the other menu exists too.
void takeMenu(const std::shared_ptr<Json>& working, const Json& data, const char* items, const char* version,
              const char* other)
{
    // contains is false for a value that is no object, so a reply without data leaves the working
    // copy's menu and version as they were.
    if (data.contains("version"))
        (*working)[version] = data["version"];
    if (data.contains("items"))
        (*working)[items] = data["items"];
    // On a first fetch the city reply finds no "industry" and stops here; the industry reply then
    // finds "city" and stores both. With stored menus to start from, each reply passes by itself.
    if (!working->contains(other))
        return;
    platform::UserDefaults::standard().setObject(*working, CrmSalesLeadsDic::kMenusKey);
    menuState().menus = *working;
    menuState().read = true;
    // Posted last, because listeners read menuData and must find the new menus there.
    platform::NotificationCenter::defaultCenter().post(CrmSalesLeadsDic::kMenusChanged);
}

} // namespace

void CrmSalesLeadsDic::salesLeadsWithParam(const Json& param,
    std::function<void(const std::vector<std::shared_ptr<CrmSalesLead>>&)> success, CrmFailureBlock failure)
{
    crmPostRequest("clue", param,
        [success = std::move(success)](const Json& reply) {
            if (!success)
                return;
            std::vector<std::shared_ptr<CrmSalesLead>> leads;
            for (const auto& item : jsonArrayAtPath(reply, "data/items"))
                if (item.is_object())
                    leads.push_back(std::make_shared<CrmSalesLead>(item));
            success(leads);
        },
        std::move(failure));
}

void CrmSalesLeadsDic::industryDic(const Json& version, std::function<void(const Json&)> success, CrmFailureBlock failure)
{
    menuRequest("clue/industry/" + versionSegment(version), std::move(success), std::move(failure));
}

void CrmSalesLeadsDic::cityDic(const Json& version, std::function<void(const Json&)> success, CrmFailureBlock failure)
{
    menuRequest("clue/region/" + versionSegment(version), std::move(success), std::move(failure));
}

Json CrmSalesLeadsDic::menuData()
{
    auto& state = menuState();
    if (!state.read) {
        // Marked before the refresh starts, so further calls while it runs, or after it failed,
        // send no second pair of requests.
        state.read = true;
        const Json stored = platform::UserDefaults::standard().objectForKey(kMenusKey);
        if (stored.is_object())
            state.menus = stored;
        else
            refreshMenuData();
    }
    return state.menus.is_object() ? state.menus : jsonAbsent();
}

void CrmSalesLeadsDic::refreshMenuData()
{
    const Json stored = platform::UserDefaults::standard().objectForKey(kMenusKey);
    // Shared by both callbacks: with a copy each, a first fetch would never bring the two menus
    // together.
    auto working = std::make_shared<Json>(stored.is_object() ? stored : Json::object());
    const Json cityVersion = working->contains("cityVersion") ? (*working)["cityVersion"] : Json(0);
    const Json industryVersion = working->contains("industryVersion") ? (*working)["industryVersion"] : Json(0);
    // No failure blocks: a failed request changes nothing.
    cityDic(cityVersion, [working](const Json& data) { takeMenu(working, data, "city", "cityVersion", "industry"); }, nullptr);
    industryDic(industryVersion,
        [working](const Json& data) { takeMenu(working, data, "industry", "industryVersion", "city"); }, nullptr);
}

void CrmSalesLeadsDic::resetMenuData()
{
    // Only memory is cleared; the stored menus and their versions stay in the user defaults.
    menuState() = MenuState();
}
