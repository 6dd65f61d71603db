#include "files/FilesScreens.h"

#include "AppLifecycleHooks.h"
#include "OAAppDelegate.h"
#include "baseViewController/NetDiskFolderRequest.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "work/treasure/basicModel/TreasureItem.h"
#include "chat/NetDiskFilePickerRequest.h"
#include "files/AddFileCollectionViewCell.h"
#include "files/SearchResultFileTableViewCell.h"
#include "files/NetDiskCopyPromptVC.h"
#include "files/NetDiskRootVC.h"
#include "files/NetDiskVC.h"
#include "files/FileDisplayViewController.h"
#include "files/NetDiskInstance.h"
#include "files/OAMyFileCenterController.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/WorkFile.h"
#include "shell/TestVC.h"

namespace {

FileItem fileItemOfPick(const NetDiskFilePickerRequest::Item& pick)
{
    if (auto* record = std::get_if<std::shared_ptr<OAFileCenterRecord>>(&pick))
        return *record;
    return std::get<std::shared_ptr<OAFileCenterFile>>(pick);
}

NetDiskFilePickerRequest::Item pickOfFileItem(const FileItem& item)
{
    if (auto* record = std::get_if<std::shared_ptr<OAFileCenterRecord>>(&item))
        return *record;
    return std::get<std::shared_ptr<OAFileCenterFile>>(item);
}

} // namespace

void registerFilesScreens()
{
    NetDiskInstance::installHooks();
    // The attachment grids' file tiles.
    AddFileCollectionViewCell::registerInterface();
    // The search screens' document rows.
    SearchResultFileTableViewCell::registerInterface();
    // The chat's file rows open the preview as every other screen does,
    // asking before a large download over the mobile network.
    AppLifecycleHooks::shared().presentFilePreview = [](const std::shared_ptr<WorkFile>& file) {
        if (file)
            FileDisplayViewController::presentViewControllerWithItem(file);
    };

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
    // A net-disk file attached to a project task: every action but saving
    // to the net disk, where it is already.
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<OAFileCenterFile>>(FileDisplayViewController::kNibName,
        [](const std::shared_ptr<OAFileCenterFile>& file) -> std::shared_ptr<platform::ViewController> {
            auto workFile = file ? file->getWorkFile() : nullptr;
            if (!workFile)
                return nullptr;
            auto screen = FileDisplayViewController::initWithOption(FileDisplayViewController::kNetDiskActions);
            screen->setWorkFile(workFile);
            return screen;
        });
    // A file favourite's page: the preview of its file without "收藏".
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<TreasureItem>>(FileDisplayViewController::kNibName,
        [](const std::shared_ptr<TreasureItem>& item) -> std::shared_ptr<platform::ViewController> {
            auto screen = FileDisplayViewController::initWithOption(FileDisplayViewController::kAllActions
                                                                    & ~std::int64_t(FileDisplayViewController::kActionTreasure));
            screen->setTreasure(item);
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
    // The browser: at a folder by its id ("" the disk's root) under the
    // caller's name for it (a project's folder), and as the developer screen
    // asks for it.
    ScreenFactoryRegistry::registerFactory<NetDiskFolderRequest>(NetDiskVC::kClassName,
        [](const NetDiskFolderRequest& request) -> std::shared_ptr<platform::ViewController> {
            auto browser = std::make_shared<NetDiskVC>();
            browser->parentFolderId = request.folderId;
            browser->parentFolderName = request.folderName;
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

    // The file picker of the chat room, the composers and the task and
    // approval attachments: both pages, one selection.
    ScreenFactoryRegistry::registerFactory<NetDiskFilePickerRequest>("netDiskFilePicker",
        [](const NetDiskFilePickerRequest& request) -> std::shared_ptr<platform::ViewController> {
            NetDiskRootVC::Items selected;
            for (const auto& pick : request.selected)
                selected.push_back(fileItemOfPick(pick));
            auto done = request.done;
            auto picker = NetDiskRootVC::netDiskFilePicker(static_cast<std::int64_t>(request.maximum), selected,
                [done](const NetDiskRootVC::Items& items) {
                    if (!done)
                        return;
                    std::vector<NetDiskFilePickerRequest::Item> picks;
                    for (const auto& item : items)
                        picks.push_back(pickOfFileItem(item));
                    done(picks);
                },
                request.cancel);
            if (!request.doneBtnText.empty())
                picker->setDoneBtnText(request.doneBtnText);
            return picker;
        });
    // The workbench's "网盘" and the developer screen's picker.
    ScreenFactoryRegistry::registerFactory<TestVC::NetDiskRootRequest>(NetDiskRootVC::kClassName,
        [](const TestVC::NetDiskRootRequest& request) -> std::shared_ptr<platform::ViewController> {
            auto root = std::make_shared<NetDiskRootVC>();
            if (!request.selectMode)
                return root;
            root->setSelectMode(true);
            root->setMaxSelectedCount(request.maxSelectedCount);
            auto done = request.selectFilesDone;
            root->setSelectFilesDone([done](const NetDiskRootVC::Items& items) {
                if (done)
                    done(NetDiskRootVC::kvd_serializeSelectedFiles(items));
            });
            root->setCancelBlock(request.cancelBlock);
            return root;
        });
}
