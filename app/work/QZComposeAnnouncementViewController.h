#pragma once
#include <optional>
#include <string>

#include "work/QZComposeBaseViewController.h"

class QZComposeAnnouncementDatePickerCell;
namespace platform {
class Label;
}

// The announcement composer (objectType 104): a title that must be filled,
// a visible scope that must be chosen, an optional publicity period and the
// read receipt. Main thread.
class QZComposeAnnouncementViewController : public QZComposeBaseViewController {
public:
    static constexpr const char* kComposedAnnoucementNotification = "kComposedAnnoucementNotification";
    static constexpr std::int64_t kAnnouncementInputMode = 55;
    static constexpr std::int64_t kContentLimit = 2147483647;

    QZComposeAnnouncementViewController();

    // Not before the start of today in the current time zone.
    static bool annoucementOnTopDateIsValid(double secondsSince1970);
    // "yyyy-M-d 23:59".
    static std::string dateLabelTextForDate(double secondsSince1970);

    // The publicity period: on with a date, or off.
    void setPeriod(bool on, std::optional<double> date = std::nullopt);
    // The search of announcements (type 4), pushed animated.
    void searchClick();
    bool periodOn() const { return periodOn_; }
    const std::optional<double>& periodDate() const { return periodDate_; }
    std::shared_ptr<platform::Label> dateLabel() const;
    std::shared_ptr<QZComposeAnnouncementDatePickerCell> datePickerCell() const { return datePickerCell_; }
    void setComposeFirstResponder();

    void viewDidLoad() override;
    std::optional<std::string> checkContent() override;
    bool checkNeedSaveDraft() override;
    std::optional<std::string> getPostApi() override { return std::string("announcements"); }
    void buildSpecificJson(Json& body) override;
    void buildWorkType(Json& body) override { body["workType"] = "104"; }
    void onSendFinish(const std::optional<std::string>& message) override;
    void restoreDraft() override;
    // The date picker closes whenever the keyboard comes up.
    void afterKeyBoardShow() override;

private:
    void initPicker();
    // The cell, the title and body block and the page follow the cell's height.
    void layoutBelowDateCell();

    bool periodOn_ = false;
    std::optional<double> periodDate_;
    double defaultDate_ = 0;
    std::shared_ptr<QZComposeAnnouncementDatePickerCell> datePickerCell_;
};
