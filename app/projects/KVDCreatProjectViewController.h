/*
 * Declares the form screen that is its own table's data source and delegate. The opener hands in a
 * team and a refresh block before showing it; from then on the owner and visibility choices live
 * in ownership_ and the typed values in the fields themselves, until createProject gathers them
 * into project_. The field, label and table pointers are null until viewDidLoad has run.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "SDK/customViews/KVDViewController.h"
#include "platform/ui/TableView.h"
#include "projects/KVDProjectOwnership.h"

class KVDProject;
class KVDProjectTeam;

namespace platform {
class Label;
class TextField;
class TextView;
}

// Creates a project: name, owner (no team or one team), visibility,
// description and code, sent with "创建". Opened from the project list (with
// a refresh block) or from a team (with its team chosen).
class KVDCreatProjectViewController : public KVDViewController,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate {
public:
    static constexpr const char* kTitle = "新建项目";
    static constexpr const char* kCreateTitle = "创建";
    static constexpr const char* kCreated = "创建成功";
    static constexpr const char* kNoTeam = "无";
    // Maximum lengths, attached to the three inputs in viewDidLoad.
    static constexpr std::int64_t kNameLimit = 30;
    static constexpr std::int64_t kDescriptionLimit = 500;
    static constexpr std::int64_t kCodeLimit = 30;
    static constexpr double kRowHeight = 44;
    // Has to leave room for the caption line as well as the text view, whose height is derived
    // from it: 150 - 48 = 102.
    static constexpr double kDescriptionRowHeight = 150;

    KVDCreatProjectViewController();
    ~KVDCreatProjectViewController() override;

    // Only stores the team: it neither runs the ownership rule nor rewrites the rows. Call it
    // before the view loads, so that viewDidLoad applies ownerWins to it.
    void setSelectedTeam(std::shared_ptr<KVDProjectTeam> team) { ownership_.team = std::move(team); }
    const std::shared_ptr<KVDProjectTeam>& selectedTeam() const { return ownership_.team; }
    std::int64_t selectedPrivacy() const { return ownership_.privacy; }
    // Called once after each successful creation, and not on failure; may be left unset.
    void setRefreshBlock(std::function<void()> block) { refreshBlock_ = std::move(block); }

    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::TextField>& projectNameField() const { return projectNameField_; }
    const std::shared_ptr<platform::TextView>& describTextField() const { return describTextField_; }
    const std::shared_ptr<platform::TextField>& codeField() const { return codeField_; }
    const std::shared_ptr<platform::Label>& ownerLabel() const { return ownerLabel_; }
    const std::shared_ptr<platform::Label>& visiblelabel() const { return visiblelabel_; }

    // The "创建" button's action.
    void createProject();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 10; }
    // Keeps the footer almost flat, so the space between sections comes from the header's 10.
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.01; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    void refreshValueRows();
    void chooseOwner();
    void choosePrivacy();

    // The single place for the chosen team and privacy; the two value labels are only copies made
    // by refreshValueRows.
    KVDProjectOwnership ownership_;
    std::function<void()> refreshBlock_;
    std::shared_ptr<KVDProject> project_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::TextField> projectNameField_;
    std::shared_ptr<platform::TextView> describTextField_;
    std::shared_ptr<platform::TextField> codeField_;
    std::shared_ptr<platform::Label> ownerLabel_;
    std::shared_ptr<platform::Label> visiblelabel_;
    // These two cells are also held in cells_.
    std::shared_ptr<platform::TableViewCell> ownerCell_;
    std::shared_ptr<platform::TableViewCell> visibleStateCell_;
    // Outer index is the section, inner index the row. Empty until the view loads, when the table
    // has no sections.
    std::vector<std::vector<std::shared_ptr<platform::TableViewCell>>> cells_;
    // True from a passed check until the reply; createProject returns early while it is set.
    bool sending_ = false;
};
