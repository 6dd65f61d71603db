/*
 * Ties three screen names to factories that build the matching detail screen from an object's id.
 * Registration creates no screen; a factory does so when it is run.
 */
#include "work/detailPage/WorkDetailScreens.h"

#include <memory>
#include <string>

#include "baseViewController/ScreenFactoryRegistry.h"
#include "work/detailPage/PublishDetailVC.h"
#include "work/detailPage/QZReportDetailViewController.h"
#include "work/detailPage/ShareDetailVC.h"

void registerWorkDetailScreens()
{
    ScreenFactoryRegistry::registerFactory<std::string>("QZReportDetailViewController",
        [](const std::string& id) -> std::shared_ptr<platform::ViewController> {
            auto screen = std::make_shared<QZReportDetailViewController>();
            screen->setReportId(id);
            return screen;
        });
    ScreenFactoryRegistry::registerFactory<std::string>("PublishDetailVC",
        [](const std::string& id) -> std::shared_ptr<platform::ViewController> {
            auto screen = std::make_shared<PublishDetailVC>();
            screen->setPublishId(id);
            return screen;
        });
    ScreenFactoryRegistry::registerFactory<std::string>("ShareDetailVC",
        [](const std::string& id) -> std::shared_ptr<platform::ViewController> {
            // Shared ownership is required here: the screen calls sharedFromThis when it requests
            // its post. The id is set before the screen is handed out, since loading the view
            // starts requests that use it.
            auto screen = std::make_shared<ShareDetailVC>();
            screen->setShareId(id);
            return screen;
        });
}
