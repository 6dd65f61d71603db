/*
 * Declares the screen that shows a project's details and, for its leaders, edits them. The screen
 * is its own table data source and delegate, answering from cells_, which viewDidLoad() fills
 * once. It must be owned by a shared_ptr, because its button, choosers and requests hold it weakly
 * through sharedFromThis(). A project may be set before or after the view loads.
 */
#pragma once
#include <memory>
#include <vector>

#include "SDK/customViews/KVDViewController.h"
#include "platform/ui/TableView.h"
#include "projects/KVDProjectOwnership.h"

class KVDProject;

namespace platform {
class Label;
class TextField;
class TextView;
}

// A project's particulars: read by everyone, edited and saved by its
// leaders, who may also delete the project.
class KVDProjectEditViewController : public KVDViewController,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate {
public:
    static constexpr const char* kTitle = "项目资料";
    static constexpr const char* kPageCode = "M00069";
    static constexpr const char* kEditTitle = "编辑";
    static constexpr const char* kSaveTitle = "保存";
    static constexpr const char* kSaving = "正在保存";
    static constexpr const char* kSaved = "保存成功";
    static constexpr const char* kDeleteQuestion = "要删除这个项目吗";
    static constexpr const char* kDeleteWarning = "项目任务和文件同时删除";
    static constexpr const char* kDeleteConfirm = "确认";
    static constexpr const char* kDeleted = "删除成功";
    static constexpr const char* kDeleteRow = "删除项目";

    ~KVDProjectEditViewController() override;

    // A copy is kept.
    void setProject(const std::shared_ptr<KVDProject>& project);
    // The kept copy, not the object given to setProject(); a successful save replaces it with a
    // new object, so don't hold on to it across saves.
    const std::shared_ptr<KVDProject>& project() const { return project_; }
    bool isEditMode() const { return editMode_; }
    // Does not check for leadership; that check decides whether the button leading here is shown.
    void setEditMode(bool on);
    // Null until viewDidLoad() has run, like the field and label getters below.
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::TextField>& projectNameField() const { return projectNameField_; }
    const std::shared_ptr<platform::TextView>& describTextField() const { return describTextField_; }
    const std::shared_ptr<platform::TextField>& peojectCodeNameField() const { return peojectCodeNameField_; }
    const std::shared_ptr<platform::Label>& ownerLabel() const { return ownerLabel_; }
    const std::shared_ptr<platform::Label>& visiblelabel() const { return visiblelabel_; }

    // Does nothing without a project or while an earlier save is still waiting for its answer.
    void save();
    void deleteProject();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Zero before the view has loaded, then five.
    int numberOfSections(platform::TableView&) override { return int(cells_.size()); }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    // The wider gap of 40 sets the delete row apart from the details above it.
    std::optional<double> heightForHeader(platform::TableView&, int section) override { return section == 4 ? 40 : 10; }
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.01; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    bool isLeader() const;
    void refresh();

    std::shared_ptr<KVDProject> project_;
    // The owner and privacy as chosen on screen, which may be ahead of project_ until a save
    // succeeds.
    KVDProjectOwnership ownership_;
    bool editMode_ = false;
    // True from sending a save until its answer.
    bool sending_ = false;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::TextField> projectNameField_;
    std::shared_ptr<platform::TextView> describTextField_;
    std::shared_ptr<platform::TextField> peojectCodeNameField_;
    std::shared_ptr<platform::Label> ownerLabel_;
    std::shared_ptr<platform::Label> visiblelabel_;
    // Rows by section. Filled before the first full refresh(), which indexes sections 0 to 3
    // unchecked.
    std::vector<std::vector<std::shared_ptr<platform::TableViewCell>>> cells_;
};
