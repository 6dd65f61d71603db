#pragma once
#include <map>
#include <unordered_map>
#include <memory>
#include <optional>
#include <string>

#include "baseViewController/QZViewController.h"
#include "platform/ui/TableView.h"

namespace platform {
class ImageView;
}
class TreasureItem;
class TreasureListCell;
class TreasureListManager;

// "收藏": the signed-in user's favourites, newest first, 25 at a time. One
// section per favourite and, while there may be more, a last section whose
// row loads the next page when it comes into view. A swipe deletes, a tap
// opens the favourite's detail page. Main thread.
class TreasureListViewController : public QZViewController,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate {
public:
    static constexpr const char* kClassName = "TreasureListViewController";
    static constexpr const char* kTitle = "收藏";
    static constexpr const char* kPageCode = "M00009";
    static constexpr const char* kDeleteTitle = "          ";
    static constexpr double kTaskHeight = 90;
    static constexpr double kChatItemHeight = 88;
    static constexpr double kLoadMoreHeight = 5;

    TreasureListViewController();
    ~TreasureListViewController() override;

    const std::shared_ptr<TreasureListManager>& listManager() const { return listManager_; }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::TableViewCell>& emptyContentCell() const { return emptyContentCell_; }

    void loadMoreData();
    void showEmptyContentIfNeeded();
    void actuallyDeleteStuffAtIndexPath(const platform::IndexPath& path);
    bool indexPathIsLoadMoreCell(const platform::IndexPath& path) const;

    // The page a favourite opens, ready to show; nothing for a kind without one.
    static std::shared_ptr<platform::ViewController> detailPageForTreasure(const std::shared_ptr<TreasureItem>& item);
    static void presentDetailPageForTreasure(const std::shared_ptr<TreasureItem>& item);
    static void configCell(TreasureListCell& cell, const std::shared_ptr<TreasureItem>& item);
    static double heightForTreasure(const std::shared_ptr<TreasureItem>& item);

    std::string getPageCode() const override { return kPageCode; }
    void viewDidLoad() override;

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int) override { return 1; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    bool canEditRow(platform::TableView&, const platform::IndexPath& path) override { return !indexPathIsLoadMoreCell(path); }
    void commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle style, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath& path) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 0.1; }
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 5; }
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::string titleForDeleteConfirmationButton(platform::TableView&, const platform::IndexPath&) override { return kDeleteTitle; }
    std::vector<std::shared_ptr<platform::TableViewRowAction>> editActionsForRow(platform::TableView&, const platform::IndexPath& path) override;
    void scrollViewWillBeginDragging(platform::ScrollView&) override;

private:
    void pageLoaded(const std::optional<std::string>& message);
    double cachedHeightForTreasure(const std::shared_ptr<TreasureItem>& item);

    std::shared_ptr<TreasureListManager> listManager_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::TableViewCell> emptyContentCell_;
    std::shared_ptr<platform::ImageView> emptyContentImageView_;
    std::shared_ptr<platform::TableViewCell> loadMoreCell_;
    bool loading_ = false;
    // A failed page waits for the user to scroll before asking again, so a
    // list that cannot reach the server does not ask in a loop.
    bool waitForScroll_ = false;
    // Row heights by favourite id: measured once, not at every reload.
    std::unordered_map<std::string, double> heights_;
};
