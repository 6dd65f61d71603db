// The net-disk browser's item commands: the menu of a folder or file, and
// the new-folder command. Each is offered by the rights the listing carries,
// sent to the server, and reported with the server's own message.
#include "files/NetDiskVC.h"

#include "OAAppDelegate.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "contacts/Contact.h"
#include "files/NetDiskAccess.h"
#include "files/NetDiskCopyPromptVC.h"
#include "files/NetDiskNewRootFolderVC.h"
#include "files/NetDiskInstance.h"
#include "files/NetDiskRenameVC.h"
#include "files/NetDiskUploadFileList.h"
#include "files/OAFileCenterFile.h"
#include "media/picker/PVImagePickerController.h"
#include "platform/devices/PhotoAsset.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"

#include <nlohmann/json.hpp>

namespace {

// Lets a form's user try again after the request it handed on failed.
void enableForm(const std::shared_ptr<platform::ViewController>& form)
{
    // A weak form that has gone locks to null, both casts then give null, and nothing happens. A
    // new kind of form needs its own branch here, or its done button stays off after a refusal.
    if (auto rename = std::dynamic_pointer_cast<NetDiskRenameVC>(form))
        rename->setDoneEnabled(true);
    else if (auto root = std::dynamic_pointer_cast<NetDiskNewRootFolderVC>(form))
        root->setDoneEnabled(true);
}

} // namespace

// Builds the sheet from the rights the listing holds for this item. The titles double as command
// ids: the tapped one goes to handleActionCmd, which compares it with the same constants, so a
// title added here needs a branch there.
void NetDiskVC::processAction(const File& item)
{
    // Stored before the null check, so a null item clears the previous choice and handleActionCmd
    // then returns at once.
    curSelFile_ = item;
    if (!item)
        return;
    const Json access = netdiskaccess::AccessForItem(data_, item->fileID());
    auto has = [&](int right) { return netdiskaccess::accessAryHasRight(access, right); };
    std::vector<std::string> titles;
    if (item->isFolder() && isRootFolder() && has(netdiskaccess::kFolderSettings))
        titles.push_back(kMenuFolderSettings);
    if (!item->isFolder())
        titles.push_back(kMenuSend);
    // A root folder gets no rename even with the right, since its name is edited in the folder
    // settings form. A file at the root, or a folder further down, gets it when the right is
    // there.
    if ((!item->isFolder() || !isRootFolder()) && has(netdiskaccess::kRename))
        titles.push_back(kMenuRename);
    // Copy is offered without looking at a right; move, just below, needs one.
    titles.push_back(kMenuCopy);
    if (has(netdiskaccess::kMove))
        titles.push_back(kMenuMove);
    if (has(netdiskaccess::kDelete))
        titles.push_back(kMenuDelete);

    auto sheet = platform::AlertController::create(item->fileName(), "", platform::AlertControllerStyle::ActionSheet);
    // The sheet's actions hold the screen weakly, so an open sheet does not keep it alive and a
    // tap after it has gone does nothing.
    std::weak_ptr<NetDiskVC> weak = self();
    for (const auto& title : titles)
        sheet->addAction(platform::AlertAction::create(title, platform::AlertActionStyle::Default,
            [weak, title](platform::AlertAction&) {
                if (auto screen = weak.lock())
                    screen->handleActionCmd(title);
            }));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

// Runs the command on the item processAction stored. The handlers below read curSelFile_ without a
// null check, so this guard is what protects them; a title that matches no branch is ignored.
void NetDiskVC::handleActionCmd(const std::string& title)
{
    if (!curSelFile_)
        return;
    if (title == kMenuFolderSettings) {
        handleFolderSetting();
    } else if (title == kMenuSend) {
        handleSendTo();
    } else if (title == kMenuRename) {
        handleRename();
    } else if (title == kMenuCopy || title == kMenuMove) {
        handleCopyOrMoveTo(title == kMenuCopy);
    } else if (title == kMenuDelete) {
        // Deletion is the one command that asks first: handleDelete runs from the confirming
        // button, and cancelling leaves the item as it was.
        const bool folder = curSelFile_->isFolder();
        auto alert = platform::AlertController::create(folder ? "删除此文件夹?" : "删除此文件?",
            folder ? "该文件夹将从网盘彻底删除" : "该文件将从网盘彻底删除", platform::AlertControllerStyle::Alert);
        alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
        std::weak_ptr<NetDiskVC> weak = self();
        alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default,
            [weak](platform::AlertAction&) {
                if (auto screen = weak.lock())
                    screen->handleDelete();
            }));
        presentViewController(alert, true);
    }
}

void NetDiskVC::handleDelete()
{
    const bool folder = curSelFile_->isFolder();
    // Copied now because the reply comes later, when curSelFile_ may already be another item.
    const std::string removedId = curSelFile_->fileID();
    Json params = { { "parentId", jsonStringAtPath(data_, "id") } };
    // The kind of item picks the key, and the single id still travels as an array: a folder with
    // id "7" is sent as folderIds ["7"], a file with that id as files ["7"].
    params[folder ? "folderIds" : "files"] = Json::array({ curSelFile_->fileID() });
    showHudInView(view());
    // A strong reference, unlike in the form commands: the screen lives until the reply, so the
    // HUD is taken down and the other browsers hear of the deletion even if the user has left.
    auto screen = self();
    apiRequest("onlinedisk/delete", ApiRequestMethod::DELETE, params,
        [screen, removedId](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            hideHudInView(screen->view());
            if (message) {
                screen->showMessage(*message);
                return;
            }
            screen->changedOnServer(removedId);
        });
}

void NetDiskVC::handleRename()
{
    auto form = std::make_shared<NetDiskRenameVC>();
    form->setTitle(kMenuRename);
    const bool folder = curSelFile_->isFolder();
    form->hintText = folder ? "请输入文件夹名称" : "请输入文件名称";
    // A file is shown without its extension because rename() puts the old one back; showing it
    // whole would double the extension. A folder's name is used in full.
    form->oldFileName = folder ? curSelFile_->fileName() : fileBaseName(curSelFile_->fileName());
    std::weak_ptr<NetDiskVC> weak = self();
    // The form owns doneBlock, so a strong reference to the form inside it would be a cycle and
    // the form would never be freed.
    std::weak_ptr<NetDiskRenameVC> weakForm = form;
    form->doneBlock = [weak, weakForm](const std::string& name) {
        if (auto screen = weak.lock())
            screen->rename(name, weakForm.lock());
    };
    openViewController(form);
}

// Folders and files go to different endpoints: a folder is named by its id in the path, a file by
// its folder's id and its own id in the body. The item is read from curSelFile_ when the form is
// confirmed, not when it was opened.
void NetDiskVC::rename(const std::string& name, const std::shared_ptr<platform::ViewController>& form)
{
    std::string path;
    Json params;
    if (curSelFile_->isFolder()) {
        // The id becomes a path segment here, so it is escaped; ids sent in a JSON body go as they
        // are.
        path = "onlinedisk/" + netdiskaccess::escaped(curSelFile_->fileID()) + "/folder/rename";
        params = { { "name", name } };
    } else {
        // The file keeps its kind: the old extension goes back on.
        const std::string extension = fileExtensionOf(curSelFile_->fileName());
        // Renaming "report.pdf" to "summary" sends "summary.pdf". A file without an extension
        // takes the typed name alone, with no trailing dot.
        path = "onlinedisk/file/rename";
        params = { { "folderId", jsonStringAtPath(data_, "id") }, { "fileId", curSelFile_->fileID() },
            { "newFileName", extension.empty() ? name : name + "." + extension } };
    }
    showGlobalLoading();
    std::weak_ptr<NetDiskVC> weak = self();
    std::weak_ptr<platform::ViewController> weakForm = form;
    apiRequest(path, ApiRequestMethod::PUT, params,
        [answer = formAnswer(weak, weakForm, "重命名成功")](const Json& data, const std::optional<std::string>& message,
            const std::optional<std::string>& status) {
            // Hidden here and not in formAnswer, which returns early once the screen is gone and
            // would leave the loading overlay up.
            hideGlobalLoading();
            answer(data, message, status);
        });
}

ApiCompletion NetDiskVC::formAnswer(std::weak_ptr<NetDiskVC> weak, std::weak_ptr<platform::ViewController> weakForm,
                                    std::string success)
{
    // Shared by rename and folder settings. A message present means the server refused: the form
    // stays open with its button enabled again. Both references are weak, so a late reply keeps
    // neither the screen nor the form alive.
    return [weak, weakForm, success](const Json&, const std::optional<std::string>& message,
               const std::optional<std::string>&) {
        auto screen = weak.lock();
        if (!screen)
            return;
        if (message) {
            screen->showMessage(*message);
            enableForm(weakForm.lock());
            return;
        }
        screen->showMessage(success);
        // No removed id is passed: the item keeps its place in the folder, so selections that hold
        // it stay as they are.
        screen->changedOnServer();
        popOrDismissTop(true);
    };
}

void NetDiskVC::handleCopyOrMoveTo(bool isCopy)
{
    std::weak_ptr<NetDiskVC> weak = self();
    // The picker is made by the very call that takes this callback, so the callback cannot capture
    // it directly. It captures this box, filled just after the call. The box holds a weak pointer
    // because the picker keeps the callback, and a strong one would make the picker own itself.
    auto holder = std::make_shared<std::weak_ptr<NetDiskVC>>();
    auto picker = netDiskFolderPicker([weak, isCopy, holder](const Json& folder) {
        if (auto screen = weak.lock())
            screen->copyOrMoveTo(folder, isCopy, holder->lock());
    });
    *holder = picker;
    // A folder never goes into itself or below itself.
    if (curSelFile_->isFolder())
        picker->excludedFolderIds.insert(curSelFile_->fileID());
    // The picker does not close itself, so cancelling dismisses it through this screen's
    // navigation controller. If the screen has gone, the expression gives null and nothing is
    // done.
    picker->cancelBlock = [weak] {
        auto screen = weak.lock();
        if (auto navigation = screen ? screen->navigationController() : nullptr)
            navigation->dismissViewController(true);
    };
    presentOnTop(wrapInNavigationController(picker));
}

void NetDiskVC::copyOrMoveTo(const Json& folder, bool isCopy, const std::shared_ptr<NetDiskVC>& picker)
{
    const bool isFolder = curSelFile_->isFolder();
    // Both arrays are always sent and one of them is empty: a file with id "9" gives folderIds []
    // and files ["9"]. "from" is the folder listed here, "to" the one chosen in the picker.
    const Json params = { { "folderIds", isFolder ? Json::array({ curSelFile_->fileID() }) : Json::array() },
        { "files", isFolder ? Json::array() : Json::array({ curSelFile_->fileID() }) },
        { "from", jsonStringAtPath(data_, "id") }, { "to", jsonStringAtPath(folder, "id") } };
    // The picker covers this screen, so the HUD goes on the picker's view and falls back to this
    // one if the picker has gone. The reply keeps the same view, so the HUD is removed from where
    // it was shown.
    auto hudView = picker ? picker->view() : view();
    showHudInView(hudView);
    auto screen = self();
    // Empty for a copy, since the original stays and no selection has to drop it. For a move it is
    // the id that leaves the selections.
    const std::string movedId = isCopy ? std::string() : curSelFile_->fileID();
    apiRequest(isCopy ? "onlinedisk/copy" : "onlinedisk/move", ApiRequestMethod::POST, params,
        [screen, isCopy, hudView, movedId](const Json& data, const std::optional<std::string>& message,
            const std::optional<std::string>&) {
            hideHudInView(hudView);
            // Returns before the dismissal below, so after a refusal the picker stays open and
            // another folder can be chosen.
            if (message) {
                screen->showMessage(*message);
                return;
            }
            if (auto navigation = screen->navigationController())
                navigation->dismissViewController(true);
            // The request was accepted but names clash in the target. The prompt takes over, so
            // neither the reload nor the success message happens here; the reload waits for the
            // prompt's onSuccess.
            if (jsonStringAtPath(data, "hasDuplicate") == "1") {
                screen->processDuplicate(data, isCopy);
                return;
            }
            screen->changedOnServer(movedId);
            screen->showMessage(isCopy ? "复制成功" : "移动成功");
        });
}

void NetDiskVC::processDuplicate(const Json& reply, bool isCopy)
{
    // Kept in a member because only the prompt's view is handed to the dimmer below; a local
    // pointer would let the controller go when this method returns. A later prompt replaces the
    // earlier one.
    copyPrompt_ = std::make_shared<NetDiskCopyPromptVC>();
    copyPrompt_->bMoving = !isCopy;
    copyPrompt_->setDuplicateDict(reply);
    std::weak_ptr<NetDiskVC> weak = self();
    // A move the prompt settles takes the item away as well.
    const std::string movedId = isCopy ? std::string() : curSelFile_->fileID();
    // The screen owns the prompt, so the block holds the screen weakly to avoid a cycle. The
    // reload it starts shows no indicator.
    copyPrompt_->onSuccess = [weak, movedId] {
        if (auto screen = weak.lock())
            screen->changedOnServer(movedId, false);
    };
    showCenteredOnDimmer(copyPrompt_->view());
}

void NetDiskVC::handleFolderSetting()
{
    auto form = std::make_shared<NetDiskNewRootFolderVC>();
    // The form starts from the folder's entry in the current listing, so its scope and type come
    // without another request and are as fresh as that listing.
    const Json folder = netdiskaccess::GetMetaData(data_, curSelFile_->fileID(), false);
    form->oldname = curSelFile_->fileName();
    form->oldScopeIdsInfo = Contact::fromDicts(jsonArrayAtPath(folder, "viewableScopeInfo"));
    form->oldType = jsonStringAtPath(folder, "type");
    std::weak_ptr<NetDiskVC> weak = self();
    std::weak_ptr<NetDiskNewRootFolderVC> weakForm = form;
    // Copied so that the form updates the folder it was opened for, whatever curSelFile_ points to
    // by then.
    const std::string folderId = curSelFile_->fileID();
    form->folderBlock = [weak, weakForm, folderId](const std::string& name, const Json& scope, const std::string& type) {
        auto screen = weak.lock();
        if (!screen)
            return;
        apiRequest("onlinedisk/" + netdiskaccess::escaped(folderId) + "/update", ApiRequestMethod::PUT,
            { { "name", name }, { "viewableScope", scope }, { "type", type } },
            formAnswer(weak, weakForm, "操作成功"));
    };
    openViewController(form);
}

void NetDiskVC::handleSendTo()
{
    std::weak_ptr<NetDiskVC> weak = self();
    // The callback pops the navigation stack back to this browser, however many screens sending
    // has put above it.
    OAAppDelegate::selectContactToSendFile(curSelFile_, [weak] {
        auto screen = weak.lock();
        if (auto navigation = screen ? screen->navigationController() : nullptr)
            navigation->popToViewController(screen.get(), true);
    });
}

// --- New folders ---

void NetDiskVC::showUpload()
{
    // data_ is an empty object until a listing has been shown. The rights and the root's parent id
    // come from it, so before that the command does nothing.
    if (data_.empty())
        return;
    // At the root the sheet is skipped and the new-folder form comes straight up; uploading and
    // the transfer list are offered below it.
    if (isRootFolder()) {
        onNewFolder();
        return;
    }
    auto sheet = platform::AlertController::create("", "", platform::AlertControllerStyle::ActionSheet);
    std::weak_ptr<NetDiskVC> weak = self();
    const std::pair<const char*, void (NetDiskVC::*)()> commands[] = {
        { kNewFolderTitle, &NetDiskVC::onNewFolder },
        { kUploadTitle, &NetDiskVC::onUploadFile },
        { kTransferTitle, &NetDiskVC::onTransferView },
    };
    // The member pointer is copied into the closure by name because the loop's structured binding
    // ends with each pass and, before C++20, cannot be captured directly.
    for (const auto& [title, command] : commands)
        sheet->addAction(platform::AlertAction::create(title, platform::AlertActionStyle::Default,
            [weak, command = command](platform::AlertAction&) {
                if (auto screen = weak.lock())
                    ((*screen).*command)();
            }));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void NetDiskVC::onUploadFile()
{
    // The right is checked on the tap, not when the sheet is built, so the user is told why
    // instead of missing the entry.
    if (!CurrentHasRightsFor(netdiskaccess::kUpload)) {
        showMessage(kNoRight);
        return;
    }
    auto picker = PVImagePickerController::create();
    picker->setFilterType(PickerFilterTypeAll);
    picker->setDelegate(std::static_pointer_cast<PVImagePickerControllerDelegate>(self()));
    picker->setAllowsMultipleSelection(true);
    // The largest signed 32-bit value, in effect no limit on the number of picks.
    picker->setMaximumNumberOfSelection(2147483647);
    presentViewController(picker, true);
}

void NetDiskVC::onTransferView()
{
    auto list = std::make_shared<NetDiskUploadFileList>();
    list->isCreatePage = true;
    openViewController(list);
}

void NetDiskVC::pv_imagePickerControllerDidCancel(PVImagePickerController&)
{
    popOrDismissTop(true);
}

void NetDiskVC::pv_imagePickerControllerDidFinishPickingAssets(PVImagePickerController&,
    const std::vector<PVPickedAsset>& assets)
{
    // Keeps the picks that hold a non-null photo asset and drops the rest: three picks of which
    // one is null give two uploads.
    std::vector<std::shared_ptr<platform::PhotoAsset>> photos;
    for (const auto& asset : assets)
        if (auto* photo = std::get_if<std::shared_ptr<platform::PhotoAsset>>(&asset); photo && *photo)
            photos.push_back(*photo);
    auto& manager = NetDiskInstance::instance();
    // The manager is one shared instance, so the target folder is set before the assets are handed
    // over. It is the listed folder's own id.
    manager.setFolderId(jsonStringAtPath(data_, "id"));
    // The list opens at once and fills as the pictures are staged; the queue
    // starts once they are.
    manager.fileDidSelectAssets(photos, [] { NetDiskInstance::instance().uploadFileStart(0); });
    auto list = std::make_shared<NetDiskUploadFileList>();
    list->isCreatePage = true;
    // The list opens from the completion, once the picker is gone, because the picker would
    // otherwise still be on top. The closure holds just the list, so it does not depend on this
    // screen.
    dismissViewController(false, [list] { openViewControllerAnimated(list, true); });
}

void NetDiskVC::onNewFolder()
{
    // createFolder makes no check of its own, so new callers should come through here.
    if (!CurrentHasRightsFor(netdiskaccess::kCreateFolder)) {
        showMessage(kNoRight);
        return;
    }
    createFolder();
}

void NetDiskVC::createFolder()
{
    std::weak_ptr<NetDiskVC> weak = self();
    // One sender for both forms, copied into the form's block. It does not use formAnswer because
    // success ends in folderCreated, which treats selection mode differently and shows no message.
    auto send = [weak](const Json& params, const std::shared_ptr<platform::ViewController>& form) {
        std::weak_ptr<platform::ViewController> weakForm = form;
        apiRequest("onlinedisk/create", ApiRequestMethod::POST, params,
            [weak, weakForm](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
                auto screen = weak.lock();
                if (!screen)
                    return;
                if (message) {
                    screen->showMessage(*message);
                    enableForm(weakForm.lock());
                    return;
                }
                screen->folderCreated(weakForm.lock());
            });
    };
    if (isRootFolder()) {
        auto form = std::make_shared<NetDiskNewRootFolderVC>();
        std::weak_ptr<NetDiskNewRootFolderVC> weakForm = form;
        // parentFolderId is empty at the root, so the parent comes from the listing's own id.
        // Below the root, parentFolderId is set and used directly.
        const std::string parentId = jsonStringAtPath(data_, "id");
        form->folderBlock = [send, weakForm, parentId](const std::string& name, const Json& scope, const std::string& type) {
            send({ { "name", name }, { "viewableScope", scope }, { "type", type }, { "parentId", parentId } },
                weakForm.lock());
        };
        openViewController(form);
        return;
    }
    auto form = std::make_shared<NetDiskRenameVC>();
    form->setTitle(kNewFolderTitle);
    form->hintText = "请输入文件夹名称";
    std::weak_ptr<NetDiskRenameVC> weakForm = form;
    const std::string parentId = parentFolderId;
    form->doneBlock = [send, weakForm, parentId](const std::string& name) {
        send({ { "name", name }, { "parentId", parentId } }, weakForm.lock());
    };
    openViewController(form);
}

void NetDiskVC::folderCreated(const std::shared_ptr<platform::ViewController>&)
{
    // In selection mode the bare notification goes out with no removed ids, so no pick is dropped.
    // Browse mode goes through changedOnServer, also without an id.
    if (selectMode)
        platform::NotificationCenter::defaultCenter().post(kFolderChanged);
    else
        changedOnServer();
    // Closes the form whichever way the change was announced; after a refusal this is not reached
    // and the form stays.
    popOrDismissTop(true);
}
