/*
 * Declares the table row view, the enums that configure it and the hooks its table uses to drive
 * it. Client code fills the content view or the built-in labels, while the table attaches itself
 * and switches separators, swipe buttons and the reorder grip. Optional pieces are null pointers
 * until needed, and several state queries are answered from those pointers instead of from
 * separate flags.
 */
#pragma once
#include "platform/ui/View.h"

#include <functional>

namespace platform {

class Button;
class ImageView;
class Label;
class TableView;

// Default has no detail label, Subtitle stacks it under the title, and both Value styles place it
// at the right edge with the same layout.
enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
// The cell itself only tells None from the rest: None turns off the touch highlight and the grey
// fill.
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark, DetailButton };
enum class TableViewCellEditingStyle { None, Delete, Insert };

// A row of a table. Subclasses put their views in contentView(); the default
// styles lay out textLabel/detailTextLabel/imageView (made on first use).
class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});
    ~TableViewCell() override;

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
    TableViewCellStyle style() const { return style_; }
    // Created in the constructor and not replaced afterwards, so it is not null, though it can be
    // detached from the cell.
    std::shared_ptr<View> contentView() const { return contentView_; }
    std::shared_ptr<Label> textLabel();
    std::shared_ptr<Label> detailTextLabel();
    std::shared_ptr<ImageView> imageView();

    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessoryType type);
    std::shared_ptr<View> accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> view);
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);
    EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(EdgeInsets insets) { separatorInset_ = insets; }

    bool isSelected() const { return selected_; }
    // The base version ignores animated. An override should call it, since the flag and the look
    // are both updated there.
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated = false);
    // Derived from the button list, so it cannot disagree with what is on screen.
    bool showsSwipeActions() const { return !actionButtons_.empty(); }
    // The grip at the right edge that drags the row (editing mode, movable
    // rows); nullptr while not shown.
    bool showsReorderControl() const { return reorderControl_ != nullptr; }
    std::shared_ptr<View> reorderControl() const { return reorderControl_; }

    // Called before the table hands the cell out again.
    virtual void prepareForReuse() { }

    // Gives nullptr before the cell has been attached to a table and after that table is gone.
    std::shared_ptr<TableView> tableView() const { return table_.lock(); }

    void layoutSubviews() override;
    void touchesBegan(const std::vector<Touch>& touches) override;
    void touchesEnded(const std::vector<Touch>& touches) override;
    void touchesCancelled(const std::vector<Touch>& touches) override;
    void drawContent(Canvas& canvas) const override;

    // --- Used by the table ---
    void setTableView(const std::shared_ptr<TableView>& table) { table_ = table; }
    // Just stores the values; drawContent() reads them the next time the cell is drawn.
    void setShowsSeparator(bool on, Color color) { showsSeparator_ = on; separatorColor_ = color; }
    // The buttons revealed by a swipe (rightmost last); empty hides them.
    void setActionButtons(std::vector<std::shared_ptr<Button>> buttons);
    // Asking for the state already in force does nothing, so the table can call it repeatedly.
    void setShowsReorderControl(bool on);

protected:
    void describe(std::string& line) const override;

private:
    std::string reuseIdentifier_;
    TableViewCellStyle style_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<View> accessoryView_;
    // Not set at the same time as accessoryView_: each accessory setter keeps to that, and the
    // layout handles a single accessory.
    std::shared_ptr<View> builtInAccessory_;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    // Exists exactly while editing_ is true.
    std::shared_ptr<Button> deleteControl_;
    std::shared_ptr<View> reorderControl_;
    // Kept in left to right order, which is the order the layout places them in.
    std::vector<std::shared_ptr<Button>> actionButtons_;
    // Weak, so a cell kept by someone else does not keep its table alive.
    std::weak_ptr<TableView> table_;
    // The requested type, which may differ from what is shown while a custom accessory view is
    // set.
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
    EdgeInsets separatorInset_ { 0, 15, 0, 0 };
    Color separatorColor_ = Color::rgb(200, 199, 204);
    bool showsSeparator_ = false;
    bool selected_ = false;
    // Follows the finger: it may be set when a touch begins and is cleared when the touch ends or
    // is cancelled. selected_ is independent of it.
    bool highlighted_ = false;
    bool editing_ = false;
};

} // namespace platform
