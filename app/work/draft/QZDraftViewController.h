#pragma once
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "baseViewController/QZViewController.h"
#include "platform/ui/TableView.h"

namespace platform {
class View;
}

// 草稿箱: the drafts the user's composers saved on the server, one section
// each. A tap fetches the draft and opens the composer of its kind with it;
// a swipe deletes it. Every appearance clears the unread-draft count. Main
// thread.
class QZDraftViewController : public QZViewController,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate {
public:
    static constexpr double kTapInterval = 0.5;
    static constexpr const char* kDeletedMessage = "该草稿已被删除";
    // The swipe action shows the image behind blanks.
    static constexpr const char* kDeleteActionTitle = "          ";
    static constexpr const char* kDeleteActionPattern = "icon_delete_fav";

    ~QZDraftViewController() override;

    // The composer of the kind with the draft loaded, or nothing for a kind
    // without one.
    static std::shared_ptr<platform::ViewController> createViewControllerWithType(int workType, const Json& draft,
        std::function<void(const Json& draft)> onDelete);
    // Forgets the last tap of every draft box (tests).
    static void resetTapForTesting();

    void getDraftList();
    void updateDraftList();
    void deleteDraft(const Json& draft);
    // What a composer runs after deleting its draft: the entry with the
    // draft's id leaves the list.
    void draftWasDeleted(const Json& draft);

    const Json& drafts() const { return drafts_; }
    bool isTaped() const { return isTaped_; }
    // A list request has gone out and its reply is not in yet.
    bool isLoadingList() const { return pendingLists_ > 0; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::View> emptyCell() const { return emptyCell_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int) override { return 1; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    bool canEditRow(platform::TableView&, const platform::IndexPath&) override { return true; }
    void commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 5; }
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.1; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    std::vector<std::shared_ptr<platform::TableViewRowAction>> editActionsForRow(platform::TableView&,
        const platform::IndexPath&) override;

private:
    std::shared_ptr<QZDraftViewController> self();
    void reloadTable();
    void openDraft(const Json& entry);

    Json drafts_ = Json::array();
    bool isTaped_ = false;
    int pendingLists_ = 0;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> emptyCell_;
};
