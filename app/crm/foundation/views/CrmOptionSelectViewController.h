/*
 * Declares the option picker, its row cell and the delegate that receives the choice. Entries at
 * the same index in the option, value and subtitle lists describe one row. The choice modes are
 * applied to the table and the OK bar when the view loads, so they belong before that. The
 * delegate, the table and the button are held weakly, and their accessors give null once the
 * target is gone. Subclasses change the rows through makeCell and setupCell.
 */
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class ImageView;
}

class CrmOptionSelectViewController;

// Told what the user chose. Values and texts follow the order in which the
// table reports its selected rows.
class CrmOptionSelectDelegate {
public:
    virtual ~CrmOptionSelectDelegate() = default;
    // Does nothing by default, so a delegate that only colours rows need not override it.
    virtual void optionSelectViewController(CrmOptionSelectViewController&, const std::vector<std::string>& /*values*/,
        const std::vector<std::string>& /*texts*/) { }
    // A colour for a row's text; nullopt keeps the default.
    virtual std::optional<platform::Color> colorForOptionIndex(CrmOptionSelectViewController&, int /*index*/,
        bool /*selected*/) { return std::nullopt; }
};

// A row of the picker: the option with a check box at the right.
class CrmOptionSelectCell : public platform::TableViewCell {
public:
    explicit CrmOptionSelectCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
        std::string reuseIdentifier = {});
    virtual void setUp();
    void setSelected(bool selected, bool animated = false) override;
    std::shared_ptr<platform::ImageView> checkView() const { return checkView_; }

protected:
    // Made in setUp and null before that; stays hidden until setSelected shows it.
    std::shared_ptr<platform::ImageView> checkView_;
};

// The CRM's option picker: one table of text options, single or multiple
// choice, an optional OK button. It never closes itself.
class CrmOptionSelectViewController : public platform::ViewController,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "CrmOptionSelectCell";
    static constexpr const char* kInterfaceName = "CrmOptionSelectViewController";

    CrmOptionSelectViewController();

    const std::vector<std::string>& options() const { return options_; }
    // Empty texts become "无"; without values the rows' indexes are theirs.
    void setOptions(const std::vector<std::string>& options);
    const std::vector<std::string>& optionValues() const { return optionValues_; }
    // Can come before or after setOptions: values set first are kept, values set later replace the
    // generated indexes.
    void setOptionValues(std::vector<std::string> values) { optionValues_ = std::move(values); }
    const std::vector<std::string>& subTitles() const { return subTitles_; }
    // Shown in cell styles other than Default; a row past the list's end gets an empty subtitle.
    void setSubTitles(std::vector<std::string> titles) { subTitles_ = std::move(titles); }
    const std::vector<std::string>& selectedOptions() const { return selectedOptions_; }
    void setSelectedOptions(std::vector<std::string> values);
    bool allowMultipleSelection() const { return allowMultipleSelection_; }
    // viewDidLoad passes this to the table; changing it later leaves the table's mode as it was.
    void setAllowMultipleSelection(bool on) { allowMultipleSelection_ = on; }
    bool noOkBtn() const { return noOkBtn_; }
    // Takes effect for single choice only: the bar is hidden and a tap reports at once. With
    // multiple choice the bar stays.
    void setNoOkBtn(bool on) { noOkBtn_ = on; }
    platform::TableViewCellStyle cellStyle() const { return cellStyle_; }
    void setCellStyle(platform::TableViewCellStyle style) { cellStyle_ = style; }
    int titleFontSize() const { return titleFontSize_; }
    void setTitleFontSize(int size) { titleFontSize_ = size; }
    const std::map<std::string, std::string>& params() const { return params_; }
    void setParams(std::map<std::string, std::string> params) { params_ = std::move(params); }
    std::shared_ptr<CrmOptionSelectDelegate> delegate() const { return delegate_.lock(); }
    // Held weakly, so the caller has to keep the delegate alive; with it gone, tapOkBtn does
    // nothing.
    void setDelegate(std::weak_ptr<CrmOptionSelectDelegate> delegate) { delegate_ = std::move(delegate); }

    // Null until loadView or setTableView supplies a table.
    std::shared_ptr<platform::TableView> tableView() const { return tableView_.lock(); }
    std::shared_ptr<platform::Button> okBtn() const { return okBtn_.lock(); }
    void setTableView(const std::shared_ptr<platform::TableView>& table) { tableView_ = table; }
    void setOkBtn(const std::shared_ptr<platform::Button>& button) { okBtn_ = button; }

    void initSelected();
    void updateOkBtn();
    void tapOkBtn();
    // Runs for new and reused cells alike, so an override has to set or clear whatever differs
    // between rows.
    virtual void setupCell(platform::TableViewCell& cell, const platform::IndexPath& indexPath);

    void loadView() override;
    void viewDidLoad() override;

    int numberOfRows(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override;
    void willDisplayCell(platform::TableView&, platform::TableViewCell&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void didDeselectRow(platform::TableView&, const platform::IndexPath&) override;

    // The interface file (table and OK bar) under kInterfaceName.
    static void registerInterface();

protected:
    // A new row cell; subclasses give their own kind.
    virtual std::shared_ptr<platform::TableViewCell> makeCell();

private:
    std::vector<std::string> options_;
    std::vector<std::string> optionValues_;
    std::vector<std::string> subTitles_;
    // The preset, not the live choice: taps change the table's selection and leave this list
    // alone.
    std::vector<std::string> selectedOptions_;
    bool allowMultipleSelection_ = false;
    bool noOkBtn_ = false;
    platform::TableViewCellStyle cellStyle_ = platform::TableViewCellStyle::Default;
    // 0 means not set; viewDidLoad then makes it 14.
    int titleFontSize_ = 0;
    std::map<std::string, std::string> params_;
    std::weak_ptr<CrmOptionSelectDelegate> delegate_;
    std::weak_ptr<platform::TableView> tableView_;
    std::weak_ptr<platform::Button> okBtn_;
};
