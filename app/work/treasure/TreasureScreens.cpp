/*
 * Makes the favourites' screens known to the screen registry as factories, one that needs no
 * argument for the list and one per detail page that takes the favourite's item.
 */
#include "work/treasure/TreasureScreens.h"

#include <variant>

#include "baseViewController/ScreenFactoryRegistry.h"
#include "work/treasure/basicModel/TreasureItem.h"
#include "work/treasure/detail/controller/TreasureDetailViewController.h"
#include "work/treasure/list/controller/TreasureListViewController.h"

namespace {

// One maker body serves the three detail pages; the item is set right after construction, so a
// page has it before the registry hands the page to whoever opens it.
template<class Page>
void registerPage(const char* className)
{
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<TreasureItem>>(className,
        [](const std::shared_ptr<TreasureItem>& item) -> std::shared_ptr<platform::ViewController> {
            auto page = std::make_shared<Page>();
            page->setTreasure(item);
            return page;
        });
}

} // namespace

void registerTreasureScreens()
{
    ScreenFactoryRegistry::registerFactory<std::monostate>(TreasureListViewController::kClassName,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<TreasureListViewController>();
        });
    registerPage<TreasureDetailViewController_text>("TreasureDetailViewController_text");
    registerPage<TreasureDetailViewController_image>("TreasureDetailViewController_image");
    registerPage<TreasureDetailViewController_audio>("TreasureDetailViewController_audio");
}
