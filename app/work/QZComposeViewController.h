#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "approvals/ReviewSelectionViewController.h"
#include "work/QZComposeBaseViewController.h"

namespace platform {
class Button;
class ImageView;
class Label;
}

// The work-report composer (objectType 101): a general report with a title
// of its own, or a daily, weekly or monthly report whose title row is the
// period it covers, chosen from the option list. Sent to "reports" with the
// report-to people, the copies and, for a typed report, the date of its
// period. Main thread.
class QZComposeViewController : public QZComposeBaseViewController,
                                public ReviewSelectionViewControllerDataSource,
                                public ReviewSelectionViewControllerDelegate {
public:
    static constexpr std::int64_t kGeneralInputMode = 63;
    static constexpr std::int64_t kTypedInputMode = 47;
    static constexpr std::int64_t kContentLimit = 2147483647;
    static constexpr const char* kChooserTitle = "请选择汇报类型";

    QZComposeViewController();

    // The type chooser over the top screen; the chosen composer is presented
    // in a navigation controller and runs `onRefresh` after a send.
    static void composeWithActionSheetWithOnRefresh(std::function<void()> onRefresh);

    // Before the view loads; anything outside 0...3 is a general report.
    void setReportType(int type);
    int reportType() const { return reportType_; }
    int selectedDateIndex() const { return selectedDateIndex_; }
    void setSelectedDateIndex(int index);
    void setReportToContacts(ContactList contacts);
    const ContactList& reportToContacts() const { return reportToContacts_; }
    // The period list, titled "日期".
    void addDate();

    std::shared_ptr<platform::Label> titleName() const { return titleName_; }
    std::shared_ptr<platform::Button> addDateButton() const { return addDateButton_; }

    void viewDidLoad() override;
    std::optional<std::string> checkContent() override;
    std::optional<std::string> getPostApi() override { return std::string("reports"); }
    void buildSpecificJson(Json& body) override;
    void buildWorkType(Json& body) override;
    bool checkNeedSaveDraft() override;
    void restoreDraft() override;

    std::vector<std::string> titlesOfSelectionRows() override;
    std::set<int> indexesOfDefaultSelectedRows() override { return { selectedDateIndex_ }; }
    int maximumOfSelection() override { return 1; }
    bool editable() override { return true; }
    void didSelectRowsWithIndex(const std::set<int>& indexes) override;

private:
    bool isTyped() const { return reportType_ != 0; }
    void setUpTitleRow();
    void restoreReportTime();

    int reportType_ = 0;
    int selectedDateIndex_ = 0;
    // The moment a restored draft is sent for when its period is no longer
    // an entry of the list; a choice from the list replaces it.
    std::optional<double> restoredReportDate_;
    std::shared_ptr<platform::Label> titleName_;
    std::shared_ptr<platform::Button> addDateButton_;
    std::shared_ptr<platform::ImageView> dateArrow_;
};
