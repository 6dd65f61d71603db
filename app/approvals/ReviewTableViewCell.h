#pragma once
#include <functional>
#include <memory>
#include <string>

#include "approvals/ReviewFieldType.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace platform {
class Button;
class Image;
class ImageView;
class Label;
}
class OATextFiled;
class OASeparatorView;

// One field of an approval form as a table row: its title, its value and, in
// an editable form, the means to enter it. Every form screen makes its cells
// through cellWithDict() and then only lays them out, collects getCellInput()
// and listens to the two blocks. The base class is also the row of a field
// whose type this client does not know (code 26): no title, an empty value,
// never in the way of sending.
class ReviewTableViewCell : public platform::TableViewCell,
                            public platform::TextFieldDelegate,
                            public platform::TextViewDelegate {
public:
    // The cell took the focus (its text began editing, or its picker row was
    // tapped open or shut).
    using FocusBlock = std::function<void(ReviewTableViewCell&)>;
    // The value changed (the new value), or only the height (absent value).
    using ChangeBlock = std::function<void(ReviewTableViewCell&, const Json& value)>;
    using Maker = std::function<std::shared_ptr<ReviewTableViewCell>()>;

    // --- Making cells ---
    // The cell of the field's type, with canEdit and the field set; an
    // unknown type gives a plain cell of code 26 with an empty field.
    static std::shared_ptr<ReviewTableViewCell> cellWithDict(const Json& field, bool editable);
    // Cells of later kinds (pictures, contacts, sub-forms) register here by
    // type name; a registered name replaces the built-in one until it is
    // registered with no maker.
    static void registerCellClass(const std::string& typeName, Maker maker);
    static std::string cellIdentifierForData(const Json& field);
    static double heightForCellWithDict(const Json&) { return 80; }

    ReviewTableViewCell();
    ~ReviewTableViewCell() override;
    // Builds the views once the cell is shared (makeReviewCell runs it).
    void runSetUp();

    // --- The field ---
    bool canEdit() const { return canEdit_; }
    virtual void setCanEdit(bool canEdit);
    ReviewFieldType cellType() const { return cellType_; }
    void setCellType(ReviewFieldType type) { cellType_ = type; }
    const Json& dict() const;
    virtual void setDict(const Json& field);
    Json propertiesDict() const;
    const std::string& typeID() const { return typeID_; }
    virtual bool isRequired() const;
    std::string title() const;

    // --- The contract every field kind answers ---
    virtual void renderUI();
    // "" when the field may be sent, else the message the screen shows.
    virtual std::string validateCell();
    // The value to send; absent for none.
    virtual Json getCellInput();
    virtual double contentHeight();
    virtual platform::Rect visibleRect();
    // Readies the value for sending; the completion runs exactly once. A
    // cell with nothing to upload answers uploadDataSync true and is packed
    // without being asked.
    virtual bool uploadDataSync() const { return true; }
    virtual void uploadDataAsync(std::function<void(bool success)> completion);
    virtual bool showMultipleLineText() const { return false; }
    virtual bool showAccessoryIcon() const { return false; }
    // Cells with a picker in place answer setExpanded; the composer closes
    // all but the focused one through it.
    virtual bool answersSetExpanded() const { return false; }
    virtual void setExpanded(bool) { }
    virtual bool expanded() const { return false; }
    void updatePlaceHolderStatus();
    double getDefautLabelHeight() const;

    double leftGap() const { return leftGap_; }
    virtual void setLeftGap(double gap);

    FocusBlock becomeFirstResponderBlock;
    ChangeBlock valueChangedBlock;

    // --- Views ---
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<OATextFiled> textField() const { return textField_; }
    std::shared_ptr<platform::TextView> textView() const { return textView_; }
    std::shared_ptr<platform::Label> defaultValueLabel() const { return defaultValueLabel_; }
    std::shared_ptr<platform::ImageView> accessoryIconView() const { return accessoryIconView_; }
    std::shared_ptr<OASeparatorView> bottomSeperator() const { return bottomSeperator_; }
    std::shared_ptr<OASeparatorView> topSeperator() const { return topSeperator_; }

    void layoutSubviews() override;
    void prepareForReuse() override;

    // --- Text delegates ---
    void textFieldDidBeginEditing(platform::TextField&) override;
    void textViewDidBeginEditing(platform::TextView&) override;
    virtual void textFieldDidChanged();

    static constexpr double kCellHeight = 80;
    static constexpr double kPickerHeight = 162;

protected:
    // Builds the views; runs once, after the cell is shared.
    virtual void setUp();
    void notifyFocus();
    void notifyChange(const Json& value);
    // The line at y = 80 under a picker row in an editable form.
    void layoutFixedBottomSeperator();
    void useFixedBottomSeperator() { wantsFixedSeperator_ = true; }
    void setAccessoryImage(const std::string& name);
    double cellWidth() const;
    // A clear button over the row, added to it, that runs onTap: the rows
    // whose value is chosen elsewhere (a wheel, a picker, a page) take taps
    // through it rather than through their text field.
    std::shared_ptr<platform::Button> addClickArea(std::function<void()> onTap);
    // A row whose wheel opens under it: the value blue while open, the
    // arrow pointing the way the wheel folds.
    void showOpenState(bool open, platform::View* wheel);
    // The click area over the row's own kCellHeight points and in front; the
    // wheel, when made, under it.
    void layoutOpenableRow(platform::Button& clickArea, platform::View* wheel);
    // The "+ 添加"-style footer of a row that lists records: runs onTap.
    std::shared_ptr<platform::Button> makeAddFooter(const std::string& title, double height, std::function<void()> onTap);

private:
    // Behind a pointer: the header stays free of the JSON library.
    std::unique_ptr<Json> dict_;
    // Read once per field: a send asks them of every cell.
    std::string typeID_;
    bool required_ = false;
    ReviewFieldType cellType_ = ReviewFieldType::Unknown;
    bool canEdit_ = false;
    bool setUpDone_ = false;
    bool wantsFixedSeperator_ = false;
    double leftGap_ = 10;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<OATextFiled> textField_;
    std::shared_ptr<platform::TextView> textView_;
    std::shared_ptr<platform::Label> defaultValueLabel_;
    std::shared_ptr<platform::ImageView> accessoryIconView_;
    std::shared_ptr<platform::ImageView> formulaSign_;
    std::shared_ptr<OASeparatorView> topSeperator_;
    std::shared_ptr<OASeparatorView> bottomSeperator_;
    std::shared_ptr<OASeparatorView> fixedBottomSeperator_;
};

// A picture of the bundle for the form's rows, read from disk once: a form
// of many rows shows the same arrows on each.
std::shared_ptr<platform::Image> reviewBundleImage(const std::string& name);

// Makes a cell of a class and runs its one-time set-up.
template<class Cell>
std::shared_ptr<Cell> makeReviewCell()
{
    auto cell = std::make_shared<Cell>();
    cell->runSetUp();
    return cell;
}
