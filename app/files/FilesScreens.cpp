#include "files/FilesScreens.h"

#include "OAAppDelegate.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "files/NetDiskCopyPromptVC.h"
#include "files/NetDiskVC.h"
#include "files/FileDisplayViewController.h"
#include "files/NetDiskInstance.h"
#include "files/OAMyFileCenterController.h"
#include "files/WorkFile.h"
#include "shell/TestVC.h"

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

    // The folder picker of the document flow, the preview and the document
    // centre.
    ScreenFactoryRegistry::registerFactory<OAAppDelegate::FolderPickerRequest>(OAAppDelegate::kNetDiskFolderPicker,
        [](const OAAppDelegate::FolderPickerRequest& request) -> std::shared_ptr<platform::ViewController> {
            auto picker = NetDiskVC::netDiskFolderPicker(request.picked);
            picker->cancelBlock = request.cancel;
            return picker;
        });
    // The browser: at a folder by its id ("" the disk's root), and as the
    // developer screen asks for it.
    ScreenFactoryRegistry::registerFactory<std::string>(NetDiskVC::kClassName,
        [](const std::string& folderId) -> std::shared_ptr<platform::ViewController> {
            auto browser = std::make_shared<NetDiskVC>();
            browser->parentFolderId = folderId;
            return browser;
        });
    ScreenFactoryRegistry::registerFactory<TestVC::NetDiskBrowserRequest>(NetDiskVC::kClassName,
        [](const TestVC::NetDiskBrowserRequest& request) -> std::shared_ptr<platform::ViewController> {
            auto browser = std::make_shared<NetDiskVC>();
            browser->selectMode = request.selectMode;
            browser->bSelectFolderMode = request.bSelectFolderMode;
            browser->selectFolderBlock = request.selectFolderBlock;
            return browser;
        });
    // The developer screen's look at the name-conflict prompt.
    ScreenFactoryRegistry::registerFactory<int>(TestVC::kNetDiskCopyPromptVC,
        [](const int&) -> std::shared_ptr<platform::ViewController> { return std::make_shared<NetDiskCopyPromptVC>(); });
}
