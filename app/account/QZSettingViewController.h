#pragma once
#include <memory>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/ui/TableView.h"

namespace platform {
class Label;
class TableViewCell;
}

// The signed-in user's settings list: version check, account and security,
// message notifications, the store page, about, clearing the local caches
// and logging out. The rows depend on the edition and on whether someone is
// signed in, and are chosen once when the view loads. Main thread.
class QZSettingViewController : public QZViewController,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate {
public:
    static constexpr const char* kInterfaceName = "QZSettingViewController";
    static constexpr const char* kClearTitle = "删除本地缓存";
    static constexpr const char* kClearQuestion = "此次操作将删除本机登录过的所有用户缓存数据，确定删除？";
    static constexpr const char* kStoreHost = "itunes.apple.com";

    QZSettingViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void checkUpdateButtonClick();
    void goToAccountAndPwdSetting();
    void aboutButtonClick();
    void goToAppStore();
    void clearCache();
    void logoutButtonClick();
    void test();

    // The store page's address for the edition's store id.
    static std::string appStoreAddress(const std::string& appStoreID);

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return 44; }
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 15; }
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    // The cells of the interface, by the row they stand for.
    struct Cells {
        std::shared_ptr<platform::TableViewCell> checkVersionCell, updateCell, msgNotifyCell, toAppstoreCell,
            aboutCell, clearCell, logoutCell, logoutCell1;
    };
    void setOutlets(Cells cells, std::shared_ptr<platform::Label> versionLabel, std::shared_ptr<platform::TableView> table);
    const Cells& outlets() const { return outlets_; }
    const std::vector<std::vector<std::shared_ptr<platform::TableViewCell>>>& cells() const { return cells_; }
    std::shared_ptr<platform::Label> versionLabel() const { return versionLabel_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_.lock(); }

private:
    void clearNow();

    Cells outlets_;
    std::vector<std::vector<std::shared_ptr<platform::TableViewCell>>> cells_;
    std::shared_ptr<platform::Label> versionLabel_;
    std::weak_ptr<platform::TableView> tableView_;
    std::string version_;
    std::string versionShort_;
};
