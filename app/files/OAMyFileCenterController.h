#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "files/FileCenterRecordList.h"
#include "files/FileItems.h"
#include "files/FilesActionBarView.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

class OAFileCenterFile;
class OAFileCenterRecord;
class PullRefreshTableView;
class RefreshTableHeaderView;

namespace platform {
class Button;
}

// The document centre: every file shared with the user in a conversation,
// report, task, announcement, share, check-in or event, newest first under
// five time headings, in pages of 20. A tap previews the file; each row
// offers sending it to a contact and saving it to the net disk. In select
// mode the rows carry checkboxes for picking documents. Main thread.
class OAMyFileCenterController : public QZViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate {
public:
    using Record = std::shared_ptr<OAFileCenterRecord>;
    using Records = std::vector<Record>;
    using Items = std::vector<FileItem>;

    static constexpr int kPageCount = 20;
    static constexpr const char* kTitle = "文档中心";
    static constexpr const char* kSendTitle = "发送给联系人";
    static constexpr const char* kSaveTitle = "保存至网盘";
    static constexpr const char* kSavedText = "保存成功";
    static constexpr const char* kEmptyText = "暂无文档";
    static constexpr const char* kLoadMoreText = "加载更多";
    static constexpr const char* kSelectionChange = FilesActionBarView::kSelectionChange;

    OAMyFileCenterController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // --- Set by the embedding screen before the view loads ---
    bool selectMode = false;
    std::int64_t maxSelectedCount = 0;
    // The picks: records, and in the root's picker also net-disk files.
    std::function<void(const Items&)> selectFilesDone;
    std::string doneBtnText = "确定";
    std::function<void()> cancelBlock;
    std::function<void(const Items&)> selectFilesChanged;

    // --- Loading ---
    void pullDownToRefresh();
    void pullUpToRefresh();
    void addNewFileRecordsToUI(const Records& records);
    // Closes the refresh header and takes the pull-up footer away.
    void doneLoadingTableViewData();
    // Back to the first record, the button going with it.
    void gotoTop();

    // --- Selection and actions ---
    void setSelectedFileRecords(const Items& items);
    Items selectedItems() const;
    void changeSelectFile(const Record& record);
    void processAction(const Record& record);
    void done();
    void cancelSelect();
    void searchClick();

    const FileCenterRecordList& list() const { return list_; }
    bool hasMoreData() const { return hasMoreData_; }
    const std::map<std::string, FileItem>& selectedRecords() const { return *selectedRecords_; }
    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<platform::Button> gotoTopButton;
    // In select mode: the count, the list of the picks and done.
    std::shared_ptr<FilesActionBarView> actionBarView;
    PullRefreshTableView& pullTable() const;

    // --- Table ---
    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath&) override;
    void willDisplayCell(platform::TableView&, platform::TableViewCell&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    // --- Pulling down for the first page, up for the next ---
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(platform::ScrollView&) override;

protected:
    // The steps the group chat's list replaces.
    virtual std::string getRequestApi(std::int64_t lastId) const;
    virtual Records requestDataFromDB(std::int64_t lastId) const;
    virtual void saveRecordsToDb(const Records& records) const;
    virtual Records buildReords(const Json& items) const;
    virtual std::shared_ptr<platform::ViewController> getPopToVC();

private:
    void requestDataFromServer(std::int64_t lastId,
        std::function<void(const Json& data, const std::optional<std::string>& message)> completion);
    void updateActionBar();
    void reload();
    bool isLoadMoreRow(const platform::IndexPath& indexPath) const;
    void handleSendTo();
    void handleSaveToNetDisk();
    void saveTo(const std::string& folderId);
    void popBack();
    void offerGotoTop();
    std::shared_ptr<OAMyFileCenterController> self();

    FileCenterRecordList list_;
    bool hasMoreData_ = true;
    bool isFirstTimeRunning_ = false;
    // Shared with the file-picking search while it is open.
    std::shared_ptr<std::map<std::string, FileItem>> selectedRecords_ = std::make_shared<std::map<std::string, FileItem>>();
    std::shared_ptr<OAFileCenterFile> curSelFile_;
};

// The documents of one group chat ("群文档"), fetched from the server only.
class ThreadFileVC : public OAMyFileCenterController {
public:
    static constexpr const char* kClassName = "ThreadFileVC";
    static constexpr const char* kTitle = "群文档";

    void viewDidLoad() override;
    const std::string& threadTargetId() const { return threadTargetId_; }
    void setThreadTargetId(std::string id) { threadTargetId_ = std::move(id); }

protected:
    std::string getRequestApi(std::int64_t lastId) const override;
    Records requestDataFromDB(std::int64_t) const override { return {}; }
    void saveRecordsToDb(const Records&) const override { }
    Records buildReords(const Json& items) const override;
    std::shared_ptr<platform::ViewController> getPopToVC() override;

private:
    std::string threadTargetId_;
};
