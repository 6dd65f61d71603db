#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

namespace platform {
class ImageView;
class Label;
}

// What the option list shows and allows.
class ReviewSelectionViewControllerDataSource {
public:
    virtual ~ReviewSelectionViewControllerDataSource() = default;
    virtual std::vector<std::string> titlesOfSelectionRows() = 0;
    virtual std::set<int> indexesOfDefaultSelectedRows() = 0;
    // 1: single choice, closing on the first tap; more: confirmed with "保存".
    virtual int maximumOfSelection() = 0;
    virtual bool editable() = 0;
};

class ReviewSelectionViewControllerDelegate {
public:
    virtual ~ReviewSelectionViewControllerDelegate() = default;
    virtual void didSelectRowsWithIndex(const std::set<int>&) { }
};

// One option of the list: its title and a check mark.
class ReviewSelectionTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kIdentifier = "ReviewSelectionTableViewCell";
    ReviewSelectionTableViewCell();

    void setTitle(const std::string& title);
    bool isCellSelected() const { return isCellSelected_; }
    void setIsCellSelected(bool on) { isCellSelected_ = on; redraw(); }
    void setIsSingleSelectionMode(bool on) { isSingleSelectionMode_ = on; redraw(); }
    void setCanEdit(bool on) { canEdit_ = on; redraw(); }
    std::function<void(ReviewSelectionTableViewCell&, bool selected)> block;

    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::ImageView> checkBoxImageView() const { return checkBoxImageView_; }
    void layoutSubviews() override;

private:
    void redraw();
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::ImageView> checkBoxImageView_;
    bool isCellSelected_ = false;
    bool isSingleSelectionMode_ = false;
    bool canEdit_ = false;
};

// A list of options to choose one or several of. General: the choice fields
// of approval forms and the work-report composer both drive it through its
// two protocols. Each appearance starts from the data source's default
// choice (the first row when it has none); leaving by the back button
// reports nothing.
class ReviewSelectionViewController : public platform::ViewController,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate {
public:
    static constexpr const char* kSaveTitle = "保存";

    void setSelectionDataSource(std::weak_ptr<ReviewSelectionViewControllerDataSource> source) { dataSource_ = std::move(source); }
    void setSelectionDelegate(std::weak_ptr<ReviewSelectionViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::set<int>& selectedIndexes() const { return selectedIndexes_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void save();

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    std::weak_ptr<ReviewSelectionViewControllerDataSource> dataSource_;
    std::weak_ptr<ReviewSelectionViewControllerDelegate> delegate_;
    std::set<int> selectedIndexes_;
    std::vector<std::string> titles_;
    std::shared_ptr<platform::TableView> tableView_;
};
