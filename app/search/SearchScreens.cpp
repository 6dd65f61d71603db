/*
 * Gives the screen registry the functions that build the search screens. An entry is told apart by
 * class name and argument type together, so one name can carry two: an int or a Json for the
 * search by type, an int or a FilePickingSearch for the picking search. A factory makes a new
 * screen, sets it up from the argument and returns it unopened.
 */
#include "search/SearchScreens.h"

#include <charconv>
#include <variant>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "files/FilePickingSearch.h"
#include "search/SearchViewController.h"
#include "search/SelectSearchViewController.h"
#include "search/SubSearchViewController.h"

void registerSearchScreens()
{
    ScreenFactoryRegistry::registerFactory<std::monostate>(SearchViewController::kClassName,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> { return std::make_shared<SearchViewController>(); });
    ScreenFactoryRegistry::registerFactory<int>("SubSearchViewController", [](const int& type) -> std::shared_ptr<platform::ViewController> {
        auto screen = std::make_shared<SubSearchViewController>();
        screen->setType(type);
        screen->setNeedShowKeyBoard(true);
        return screen;
    });
    ScreenFactoryRegistry::registerFactory<Json>("SubSearchViewController", [](const Json& arguments) -> std::shared_ptr<platform::ViewController> {
        auto screen = std::make_shared<SubSearchViewController>();
        // A missing type counts as 0.
        screen->setType(int(jsonIntegerAtPath(arguments, "type", 0)));
        const Json keyboard = jsonObjectAtPath(arguments, "needShowKeyBoard");
        // The type is checked first because get<bool> throws on another kind of value; anything
        // but a JSON true leaves the keyboard down.
        screen->setNeedShowKeyBoard(keyboard.is_boolean() && keyboard.get<bool>());
        return screen;
    });
    ScreenFactoryRegistry::registerFactory<int>(SelectSearchViewController::kClassName,
        [](const int& type) -> std::shared_ptr<platform::ViewController> {
            // Nothing is picked or fixed beforehand and at most 9 files can be picked. The
            // constructor sets type 5, which the next line replaces.
            auto screen = std::make_shared<SelectSearchViewController>(std::set<std::int64_t> {}, 9, std::set<std::int64_t> {});
            screen->setType(type);
            return screen;
        });
    // The document centre picking files: its selection, shared, and its
    // blocks.
    ScreenFactoryRegistry::registerFactory<FilePickingSearch>(SelectSearchViewController::kClassName,
        [](const FilePickingSearch& request) -> std::shared_ptr<platform::ViewController> {
            // The opener's own map is used, not a copy; a request without one gets an empty map.
            auto files = request.selectFiles ? request.selectFiles : std::make_shared<SubSearchViewController::Selection>();
            std::set<std::int64_t> ids;
            for (const auto& [key, item] : *files) {
                std::int64_t id = 0;
                // The whole key must be a number: "42" gives 42, while "42a" stops early and is
                // left out, as are an empty key and one too large for 64 bits.
                const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), id);
                if (error == std::errc() && end == key.data() + key.size())
                    ids.insert(id);
            }
            auto screen = std::make_shared<SelectSearchViewController>(std::move(ids), request.maxSelected, std::set<std::int64_t> {});
            screen->setType(5);
            screen->setNeedShowKeyBoard(true);
            screen->setIsFileActionBar(true);
            screen->setMaxSelectedCount(request.maxSelected);
            screen->setSetSelected(request.setSelected);
            screen->setDoneBlock(request.done);
            screen->setSelectFiles(files);
            return screen;
        });
}
