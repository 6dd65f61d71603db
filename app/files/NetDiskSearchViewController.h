#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "files/FileItems.h"
#include "files/NetDiskSearch.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

class FilesActionBarView;
class OAFileCenterFile;

namespace platform {
class Label;
}

// Finds net-disk folders and files by a keyword, in the folder it was opened
// from or on the whole disk, as the user types. Only the reply to the latest
// keyword is shown. In selection mode it ticks files into the picker's
// selection under the picker's maximum. Main thread.
class NetDiskSearchViewController : public QZViewController,
                                    public platform::SearchBarDelegate,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate {
public:
    using File = std::shared_ptr<OAFileCenterFile>;

    static constexpr const char* kClassName = "NetDiskSearchViewController";

    // --- Set by the opener ---
    bool selectMode = false;
    bool bSelectFolderMode = false;
    bool needShowKeyBoard = false;
    // A selection bar at the bottom (above the keyboard while it shows).
    bool isFileActionBar = false;
    std::string doneBtnText = "确定";
    // Run after the bar's done has closed this screen.
    std::function<void()> doneBlock;
    std::string parentFolderId;
    std::string searchWords;
    std::int64_t maxSelectedCount = 0;
    // The picker's selection, keyed by recordIdOfFileItem; changes are
    // reported through selectFilesChanged.
    std::map<std::string, FileItem> selectFiles;
    std::function<void(const std::map<std::string, FileItem>&)> selectFilesChanged;

    ~NetDiskSearchViewController() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void requestSearch();
    // Ticks or unticks a file; refused with the limit message at the maximum.
    virtual void changeSelectFile(const File& file);
    // The picks shown anew: the bar's count and the ticks.
    void showSelection();
    const std::vector<File>& searchResults() const { return searchResults_; }

    std::shared_ptr<platform::SearchBar> searchBar;
    std::shared_ptr<platform::TableView> searchResultTable;
    std::shared_ptr<platform::View> blankView;
    std::shared_ptr<platform::Label> searchText;
    std::shared_ptr<FilesActionBarView> fileActionBar;

    // --- Search bar ---
    void searchBarTextDidChange(platform::SearchBar&, const std::string& text) override;
    void searchBarSearchButtonClicked(platform::SearchBar&) override;
    void searchBarCancelButtonClicked(platform::SearchBar&) override;

    // --- Table ---
    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(searchResults_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void scrollViewWillBeginDragging(platform::ScrollView&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return 80; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

protected:
    // The row of one result; the picking search ticks its own way.
    virtual std::shared_ptr<platform::TableViewCell> configureDocCellForIndex(int row, platform::TableView& table);
    std::shared_ptr<NetDiskSearchViewController> self();

private:
    void placeActionBar();

    NetDiskSearch search_;
    std::vector<File> searchResults_;
    bool openFile_ = false;
    std::vector<std::uint64_t> observers_;
};
