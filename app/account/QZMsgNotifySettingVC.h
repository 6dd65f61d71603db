/*
 * Declares a settings screen that is its own table data source and delegate. Five flags and two
 * times are held both as members and in one JSON object, lookupDict_; a second object,
 * oldLookupDict_, holds the last saved state, and a difference between the two decides whether a
 * request goes out. The setters change only the screen's state, while didChangeSwitchStatus and
 * didChangeDatePickerValue also call saveIfNeeded.
 */
#pragma once
#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class DatePicker;
class Label;
class Switch;
}

// How the server notifies the signed-in user of new messages: at all,
// replies, a summary, sound and a nightly quiet window. Every change goes to
// the server at once; the stored copy follows only a save that worked.
// Main thread.
class QZMsgNotifySettingVC : public QZViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate {
public:
    static constexpr const char* kNibName = "QZMsgNotifySettingVC";
    static constexpr const char* kTitle = "消息通知";
    // One entry shared by all accounts and marked with the user ID at the time of the save;
    // viewDidLoad ignores it when another user is signed in.
    static constexpr const char* kSettingsKey = "kMsgNotifySettings";
    static constexpr const char* kSavePath = "config/notify";
    static constexpr const char* kSaveFailedMessage = "网络异常，请重试";
    // Times are milliseconds after midnight: 79200000 is 22:00 and 28800000 is 08:00, so the
    // default window runs across midnight.
    static constexpr const char* kDefaultsText =
        R"({"detail":0,"disturb":0,"start":79200000,"end":28800000,"reply":1,"all":1,"audio":1})";
    // Also the picker's top edge inside a time row, so a closed row ends exactly where the picker
    // begins.
    static constexpr double kClosedTimeRowHeight = 44;
    // Has to cover kClosedTimeRowHeight plus kPickerHeight: 44 + 162 = 206, which leaves one
    // point.
    static constexpr double kOpenTimeRowHeight = 207;
    static constexpr double kPickerHeight = 162;
    static constexpr double kHeaderHeight = 10;
    static constexpr double kScrollDelay = 0.2;
    static constexpr int kDescriptionTag = 100;

    QZMsgNotifySettingVC();
    ~QZMsgNotifySettingVC() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // The settings as they stand on screen and as last saved.
    const Json& lookupDict() const { return *lookupDict_; }
    const Json& oldLookupDict() const { return *oldLookupDict_; }

    void setAllowAllMsgEnabled(bool on);
    void setAllowReplyEnabled(bool on);
    void setShowDetailEnabled(bool on);
    void setAudioEnabled(bool on);
    void setDonotDisturbEnabled(bool on);
    // Seconds after midnight.
    void setStartDateTime(double seconds);
    void setEndDateTime(double seconds);
    double startDateTime() const { return startDateTime_; }
    double endDateTime() const { return endDateTime_; }
    bool isStartTimeCellExpanded() const { return startTimeCellExpanded_; }
    bool isEndTimeCellExpanded() const { return endTimeCellExpanded_; }

    void didChangeSwitchStatus(platform::Switch& sender);
    void didChangeDatePickerValue(platform::DatePicker& picker);
    // Flips the time rows on each call and sets the flag from the result; the argument is not
    // read. Does not save by itself.
    void enableDoNotDisturb(bool on);
    void saveIfNeeded();

    // Today's midnight, worked out once per process.
    static double referencedDate();
    // "HH:mm" of seconds after midnight.
    static std::string timeText(double seconds);

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    // --- Outlets ---
    std::shared_ptr<platform::TableView> tableView;
    // Set by the builder that registerInterface registers. The table shows these same objects, and
    // their pointers identify the rows.
    std::shared_ptr<platform::TableViewCell> receiveAllMsgCell, receiveReplyNotifyCell, showNotifySummaryCell,
        donotDisturbCell, startTimeCell, endTimeCell, audioCell;
    std::shared_ptr<platform::Switch> receiveAllMsgSwitch, receiveReplyNotifySwitch, showNotifySummarySwitch,
        donotDisturbSwitch, audioSwitch;
    std::shared_ptr<platform::Label> startTimeLabel, endTimeLabel;

    static void registerInterface();

private:
    void setFlag(bool& flag, bool on, const char* key, const std::shared_ptr<platform::Switch>& control);
    std::shared_ptr<platform::DatePicker> pickerFor(const std::shared_ptr<platform::TableViewCell>& cell);
    void scrollCellToBottomIfNeeded(const std::shared_ptr<platform::TableViewCell>& cell);

    std::unique_ptr<Json> lookupDict_;
    std::unique_ptr<Json> oldLookupDict_;
    bool allowAllMsgEnabled_ = true;
    bool allowReplyEnabled_ = true;
    bool showDetailEnabled_ = false;
    bool audioEnabled_ = true;
    bool donotDisturbEnabled_ = false;
    double startDateTime_ = 0;
    double endDateTime_ = 0;
    // At most one of the two is true, as opening one row closes the other.
    bool startTimeCellExpanded_ = false;
    bool endTimeCellExpanded_ = false;
    // Starts at -1, which no real width equals, so the first layout pass reloads.
    double lastLayoutWidth_ = -1;
    std::shared_ptr<platform::DatePicker> startPicker_;
    std::shared_ptr<platform::DatePicker> endPicker_;
    // The outer index is the section, the inner one the row. Section 3 holds one cell or three,
    // depending on do-not-disturb.
    std::vector<std::vector<std::shared_ptr<platform::TableViewCell>>> cells_;
};
