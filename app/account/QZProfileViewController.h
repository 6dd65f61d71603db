#pragma once
#include "account/AvatarUpload.h"
#include "platform/ui/MediaPicker.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <vector>

class QPAddressBookUser;
class QZUser;
namespace platform {
class Button;
class DatePicker;
class Image;
class ImageView;
class Label;
}

// The signed-in user's own profile: the avatar, the name, the numbers, the
// organisation's facts, QQ, birthday and introduction. Field changes go to
// the server one at a time; what the screen shows comes back from the
// server's profile, so a refused change never shows as saved. Main thread.
class QZProfileViewController : public platform::ViewController,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate,
                                public platform::MediaPickerDelegate {
public:
    static constexpr const char* kNibName = "QZProfileViewController";
    static constexpr const char* kTitle = "个人信息";
    static constexpr const char* kSavedMessage = "修改成功";
    static constexpr const char* kDefaultAvatarImage = "man100.png";
    static constexpr double kMessageSeconds = 2;
    static constexpr double kAvatarRowHeight = 80;
    static constexpr double kRowHeight = 44;
    static constexpr double kOpenBirthdayRowHeight = 207;
    static constexpr double kPickerDelay = avatarupload::kPickerDelay;
    static constexpr double kRemeasureDelay = 0.05;
    static constexpr double kSeparatorHideDelay = 0.28;
    static constexpr std::size_t kIntroductionShown = 10;
    // The remind button's answer when the server's reply has no message.
    static constexpr const char* kRemindedMessage = "提醒他完善成功";
    static constexpr const char* kRemindTitle = "提醒完善资料";

    // What a row shows and does.
    enum class Row { Avatar, Name, Mobile, Tel, Company, Department, JobTitle, JoinAt, QQ, Birthday, Introduction };

    QZProfileViewController();
    ~QZProfileViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The rows of each section in this edition.
    const std::vector<std::vector<Row>>& sections() const { return sections_; }
    // The value a row shows (the avatar and birthday rows show none here).
    std::string valueText(Row row) const;
    bool isBirthdayCellExpanded() const { return birthDayTimeCellExpanded_; }
    // The directory's record of the user that the birthday lives in.
    const std::shared_ptr<QPAddressBookUser>& record() const { return record_; }

    // GET "profile" into the current user.
    void load_data();
    void showPictureType();
    void mediaPickerDidFinish(platform::MediaPicker& picker, const platform::MediaInfo& info) override;
    void changeProfileWithTitle(const std::string& title, const std::string& key, const std::string& value, bool canBeBlank);
    // PUT "profile" {key: value}; `done` gets whether the server took it.
    void apiChangeProfileWithKey(const std::string& key, const std::string& value, std::function<void(bool)> done = nullptr);
    // The remind button: GET "assistant/remind/complete/<the shown user's
    // id>", then the reply's message (or kRemindedMessage) for 2 s.
    void notifyPressed();

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    // "简介..." for ten characters or more.
    static std::string shortIntroduction(const std::string& text);

    // --- Outlets ---
    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<platform::TableViewCell> birthdayCell;
    std::shared_ptr<platform::DatePicker> birthDayTimeDatePicker;
    std::shared_ptr<platform::Label> birthDayTimeLabel;
    std::shared_ptr<platform::ImageView> chevronImage;
    std::shared_ptr<platform::View> fixSeparator;
    std::shared_ptr<platform::Button> notifyButton;

    static void registerInterface();

private:
    void toggleBirthdayPicker();
    void closeBirthdayPickerAndSave();
    void reloadTableView();
    void updateFixSeparator();
    double storedBirthday() const;

    std::vector<std::vector<Row>> sections_;
    std::shared_ptr<QPAddressBookUser> record_;
    bool birthDayTimeCellExpanded_ = false;
    bool observing_ = false;
};
