/*
 * Turns an object's type code and id into a detail screen and can open it. The functions build on
 * each other: JSON fields become text, the text selects a row of the route table, and that row
 * names the screen to make. Failure at any of these steps ends in an empty result, not an
 * exception.
 */
#include "shell/ObjectTypeRouter.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/ui/ViewController.h"
#include "shell/QZPlaceholderViewController.h"

#include <nlohmann/json.hpp>

namespace {

// A code or id field as text: texts as they are, whole numbers in decimal.
std::optional<std::string> routerFieldText(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    // 101 becomes "101" and so matches a route; 101.0 is a floating-point value and gives nothing,
    // as null does.
    if (value.is_number_integer())
        return value.dump();
    return std::nullopt;
}

} // namespace

std::optional<ObjectTypeRoute> routeForObjectType(const std::string& code)
{
    // The comparison is by content, as the left side is a std::string.
    for (const auto& route : kObjectTypeRoutes) {
        if (code == route.code)
            return route;
    }
    return std::nullopt;
}

std::shared_ptr<platform::ViewController> detailControllerForObjectType(const std::string& code, const std::string& objectId)
{
    auto route = routeForObjectType(code);
    if (!route)
        return nullptr;
    return QZPlaceholderViewController::screenOrPlaceholder(route->screen, objectId, route->title);
}

std::shared_ptr<platform::ViewController> detailControllerForObjectFields(const Json& code, const Json& objectId)
{
    auto codeText = routerFieldText(code);
    auto idText = routerFieldText(objectId);
    // Both fields must convert; a valid code with a missing id makes no screen.
    if (!codeText || !idText)
        return nullptr;
    return detailControllerForObjectType(*codeText, *idText);
}

bool showDetailForObjectType(const std::string& code, const std::string& objectId)
{
    // Made before anything is opened, so a false result leaves the display unchanged.
    auto screen = detailControllerForObjectType(code, objectId);
    if (!screen)
        return false;
    openViewController(screen);
    return true;
}
