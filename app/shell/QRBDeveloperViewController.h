#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/ui/TableView.h"

namespace platform {
class Switch;
class TableViewCell;
}

// The developer mode screen, behind the about screen's access password: its
// data switch zips the signed-in user's local store ("localCache" in the
// documents folder: the four databases of this user, organisation and
// server environment, nothing of any other user) and uploads it with a
// feedback record for support. Its layout is the interface file of its name.
class QRBDeveloperViewController : public QZViewController,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate {
public:
    QRBDeveloperViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // --- The access password ---
    // The MD5 digest (32 lower-case hex digits) of the access password: the
    // edition's setting "DeveloperPasswordMD5" when it holds one, else the
    // built-in default.
    static std::string accessPasswordDigest();
    // Whether the typed text is the access password; never for "".
    static bool isAccessPassword(const std::string& text);
    static constexpr const char* kAccessPasswordSetting = "DeveloperPasswordMD5";
    static constexpr const char* kDefaultAccessPasswordDigest = "52677fd4e6ee9b6bf6fcf18ceb9e6118";

    // --- Data upload ---
    void onTimeSwitchChanged();
    void onDataSwitchChanged();
    // Steps of the upload: the files that go into the archive (main
    // thread), and the archive of them in the folder "localCache/" written to
    // `zipPath` (any thread; false when it could not be written).
    static std::vector<std::string> filesToUpload();
    static bool zipLocalStore(const std::string& zipPath, const std::vector<std::string>& files);
    static std::string zipPath();
    void closeIfAllowed();

    // Outlets of the interface file.
    std::shared_ptr<platform::TableView> tableView() const { return tableView_.lock(); }
    std::shared_ptr<platform::TableViewCell> timeCell() const { return timeCell_; }
    std::shared_ptr<platform::TableViewCell> dataCell() const { return dataCell_; }
    std::shared_ptr<platform::Switch> timeSwitch() const { return timeSwitch_.lock(); }
    std::shared_ptr<platform::Switch> dataSwitch() const { return dataSwitch_.lock(); }
    const std::vector<std::vector<std::shared_ptr<platform::TableViewCell>>>& cells();
    bool allowTimeEnabled() const { return allowTimeEnabled_; }
    bool allowDataEnabled() const { return allowDataEnabled_; }

    // --- Table ---
    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    std::optional<double> heightForFooter(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForFooter(platform::TableView&, int section) override;

    static constexpr const char* kInterfaceName = "QRBDeveloperViewController";
    static constexpr const char* kUploadContentType = "audio/mpeg3";
    static constexpr double kSectionSpacing = 10;

private:
    static void registerInterface();
    void attachCloseButton();

    std::weak_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::TableViewCell> timeCell_;
    std::shared_ptr<platform::TableViewCell> dataCell_;
    std::weak_ptr<platform::Switch> timeSwitch_;
    std::weak_ptr<platform::Switch> dataSwitch_;
    std::vector<std::vector<std::shared_ptr<platform::TableViewCell>>> cells_;
    bool allowTimeEnabled_ = false;
    bool allowDataEnabled_ = false;
    double laidOutTableWidth_ = -1;
};
