#pragma once
#include "baseViewController/QZViewController.h"
#include "contacts/Contact.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <string>
#include <vector>

// The department chooser: the tree indented by depth, read once when the
// view loads; a single choice by tap (select mode 0) or a multiple choice
// with check boxes and "完成" (mode 1). It never closes itself: the finish
// block's owner does. Main thread.
class QZSelectDepartment : public QZViewController, public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    QZSelectDepartment();

    void setSelectMode(int mode) { selectMode_ = mode; }
    int selectMode() const { return selectMode_; }
    void setRootDepartEnabled(bool enabled) { rootDepartEnabled_ = enabled; }
    // Adds the ids to the selection.
    void setSelectedIds(const std::vector<std::string>& ids);
    const std::vector<std::string>& allSelectedIds() const { return allSelectedIds_; }
    void setSelectFinishBlock(std::function<void(const Contact::List&)> block) { selectFinishBlock_ = std::move(block); }
    const Contact::List& allDeparts() const { return allDeparts_; }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }

    void viewDidLoad() override;
    void changeSel(const std::string& id);
    void onSave();

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(allDeparts_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return 44; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    Contact::List allDeparts_;
    std::vector<std::string> allSelectedIds_;
    bool rootDepartEnabled_ = false;
    int selectMode_ = 0;
    std::function<void(const Contact::List&)> selectFinishBlock_;
    std::shared_ptr<platform::TableView> tableView_;
};
