#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SDK/NetClient/ApiTypes.h"
#include "baseViewController/QZViewController.h"
#include "files/FileItems.h"
#include "media/picker/PVImagePickerControllerDelegate.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableView.h"

class BadgeView;
class FilesActionBarView;
class OAFileCenterFile;
class NetDiskCopyPromptVC;

namespace platform {
class Button;
class Label;
}

// One folder of the company's net disk: its sub-folders and files with the
// rights the server grants on each, sorted by name or time. Browse mode
// opens folders, previews files and runs the item commands; file-selection
// mode ticks files up to a maximum; folder-selection mode (the folder
// picker) lets the user enter folders they may write into and choose the
// one on screen. The server decides every right; the screen only leaves out
// what it would refuse. Main thread.
class NetDiskVC : public QZViewController,
                  public PVImagePickerControllerDelegate,
                  public platform::TableViewDataSource,
                  public platform::TableViewDelegate {
public:
    using File = std::shared_ptr<OAFileCenterFile>;
    // Picks: net-disk files, and in the root's picker also the recent page's
    // records, keyed by recordIdOfFileItem.
    using Items = std::vector<FileItem>;

    static constexpr const char* kClassName = "NetDiskVC";
    static constexpr const char* kRootName = "网盘";
    static constexpr const char* kSortByName = "按名称排序";
    static constexpr const char* kSortByTime = "按时间排序";
    static constexpr const char* kNoRight = "无权进行此操作，请查看是否具有相关权限";
    static constexpr const char* kFolderChanged = "NetDiskFolderChanged";
    // userInfo of kFolderChanged: the ids of items deleted or moved away,
    // which every open picker drops from its selection.
    static constexpr const char* kRemovedIds = "removedIds";
    static constexpr const char* kChooseTitle = "选择此文件夹";
    static constexpr const char* kNewFolderTitle = "新建文件夹";
    static constexpr const char* kPickerTitle = "选择目标目录";
    static constexpr const char* kMenuFolderSettings = "设置文件夹";
    static constexpr const char* kMenuSend = "发送给联系人";
    static constexpr const char* kMenuRename = "重命名";
    static constexpr const char* kMenuCopy = "复制";
    static constexpr const char* kMenuMove = "移动";
    static constexpr const char* kMenuDelete = "删除";
    static constexpr const char* kUploadTitle = "上传图片和视频";
    static constexpr const char* kTransferTitle = "传输列表";

    // A browser choosing a target folder; the caller sets cancelBlock, shows
    // it and closes it after the block.
    static std::shared_ptr<NetDiskVC> netDiskFolderPicker(std::function<void(const Json& folder)> block);

    NetDiskVC();
    ~NetDiskVC() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // "M00030" inside the root screen, "M00068" for a browser on its own.
    std::string getPageCode() const override;

    // --- Set by the creator before the view loads ---
    bool selectMode = false;
    bool bSelectFolderMode = false;
    bool hideTableView = false;
    std::int64_t maxSelectedCount = 0;
    std::string parentFolderId;
    std::string parentFolderName;
    std::string doneBtnText = "确定";
    std::function<void(const Items&)> selectFilesDone;
    std::function<void(const Json& folder)> selectFolderBlock;
    std::function<void()> cancelBlock;
    std::function<void(const Items&)> selectFilesChanged;
    // Folders the picker never offers: a folder being moved or copied (its
    // descendants are reached only through it).
    std::set<std::string> excludedFolderIds;

    // --- Listing ---
    void requestFiles(bool indicator);
    // A listing reply shown: the items rebuilt and the list reloaded.
    void showListing(Json data);
    void setSortType(const std::string& code);
    const std::string& sortType() const { return sortType_; }
    const Json& data() const { return data_; }
    const std::vector<File>& allItems() const { return allItems_; }
    bool isRootFolder() const { return parentFolderId.empty(); }
    bool CurrentHasRightsFor(int right) const;

    // --- Selection ---
    void setSelectedFiles(const Items& items);
    Items selectedItems() const;
    void changeSelectFile(const File& file);
    const std::map<std::string, FileItem>& selectFiles() const { return selectFiles_; }
    void doneSelect();
    void onSelectFolder();
    void cancelSelect();
    void showSortMenu();
    // The search of the header: in the picker it ticks into this selection.
    void searchClick();

    // --- Item commands (NetDiskVCCommands.cpp) ---
    void processAction(const File& item);
    void handleActionCmd(const std::string& title);
    void showUpload();
    void onNewFolder();
    // Pictures and videos of the photo library into the listed folder.
    void onUploadFile();
    void onTransferView();
    // The count of unfinished transfers on the navigation bar, beside the
    // "+" that leads to the transfer list; only while uploads wait or run,
    // and only in a browsing folder below the root.
    void updateTransferHint();
    std::shared_ptr<BadgeView> transferBadge() const { return transferBadge_; }
    void pv_imagePickerControllerDidCancel(PVImagePickerController& picker) override;
    void pv_imagePickerControllerDidFinishPickingAssets(PVImagePickerController& picker,
        const std::vector<PVPickedAsset>& assets) override;

    std::shared_ptr<platform::TableView> tableview;
    std::shared_ptr<platform::View> blankView;
    std::shared_ptr<platform::Button> sortButton;
    std::shared_ptr<platform::Button> searchButton;
    std::shared_ptr<platform::View> headerBar;
    // The picker's bar: the count, the picks' list and done.
    std::shared_ptr<FilesActionBarView> selectionBar;
    std::shared_ptr<platform::View> folderBar;
    std::shared_ptr<NetDiskCopyPromptVC> copyPrompt() const { return copyPrompt_; }

    // --- Table ---
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    friend struct NetDiskCommands;
    std::shared_ptr<NetDiskVC> self();
    void goIntoFolder(const File& folder);
    bool isGrey(const File& item) const;
    void handleDelete();
    void handleRename();
    void rename(const std::string& name, const std::shared_ptr<platform::ViewController>& form);
    void handleCopyOrMoveTo(bool isCopy);
    void copyOrMoveTo(const Json& folder, bool isCopy, const std::shared_ptr<NetDiskVC>& picker);
    void processDuplicate(const Json& reply, bool isCopy);
    void handleFolderSetting();
    void handleSendTo();
    void createFolder();
    void folderCreated(const std::shared_ptr<platform::ViewController>& form);
    void showMessage(const std::string& text);
    // The answer to a form's request: a refusal is shown and the form may
    // send again; a success is said, the browser reloads and the form goes.
    static ApiCompletion formAnswer(std::weak_ptr<NetDiskVC> weak, std::weak_ptr<platform::ViewController> weakForm,
                                    std::string success);
    // After a change the server accepted: every open browser reloads, and an
    // item deleted or moved away (its id) leaves every selection.
    void changedOnServer(const std::string& removedId = {}, bool indicator = true);
    void forgetRemovedItems(const Json& userInfo);
    void refreshTicks();

    std::string sortType_ = "0";
    Json data_ = Json::object();
    std::vector<File> allItems_;
    std::map<std::string, FileItem> selectFiles_;
    File curSelFile_;
    std::shared_ptr<NetDiskCopyPromptVC> copyPrompt_;
    std::vector<platform::NotificationCenter::Token> observers_;
    // Held only while the screen is visible.
    std::vector<platform::NotificationCenter::Token> visibleObservers_;
    std::shared_ptr<BadgeView> transferBadge_;
};
