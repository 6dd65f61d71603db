#include "files/FilesScreens.h"

#include "baseViewController/ScreenFactoryRegistry.h"
#include "files/FileDisplayViewController.h"
#include "files/NetDiskInstance.h"
#include "files/OAMyFileCenterController.h"
#include "files/WorkFile.h"

void registerFilesScreens()
{
    NetDiskInstance::installHooks();

    // The chat's file rows and the feed's attachments open the preview with
    // every action.
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<WorkFile>>(FileDisplayViewController::kNibName,
        [](const std::shared_ptr<WorkFile>& file) -> std::shared_ptr<platform::ViewController> {
            if (!file)
                return nullptr;
            auto screen = FileDisplayViewController::initWithOption(FileDisplayViewController::kAllActions);
            screen->setWorkFile(file);
            return screen;
        });
    // The group chat settings' "群文档".
    ScreenFactoryRegistry::registerFactory<std::string>(ThreadFileVC::kClassName,
        [](const std::string& groupId) -> std::shared_ptr<platform::ViewController> {
            if (groupId.empty())
                return nullptr;
            auto screen = std::make_shared<ThreadFileVC>();
            screen->setThreadTargetId(groupId);
            return screen;
        });
}
