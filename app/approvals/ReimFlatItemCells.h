#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/ui/TableViewCell.h"

namespace platform {
class Label;
class TextField;
class TextView;
}
class ReimItem;

// The rows that show, measure or edit a flat expense item (ReimItem).

// One flat item: the day and month of its date, its small category and its
// amount.
class reimItemTableViewCell : public platform::TableViewCell {
public:
    static constexpr double kHeight = 60;

    reimItemTableViewCell();
    ~reimItemTableViewCell() override;

    // Fills the row; the same item again changes nothing.
    void setItem(const std::shared_ptr<ReimItem>& item);
    const std::shared_ptr<ReimItem>& item() const { return item_; }

    std::shared_ptr<platform::Label> dayLabel() const { return dayLabel_; }
    std::shared_ptr<platform::Label> monthLabel() const { return monthLabel_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Label> sumLabel() const { return sumLabel_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ReimItem> item_;
    std::shared_ptr<platform::Label> dayLabel_;
    std::shared_ptr<platform::Label> monthLabel_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> sumLabel_;
};

// A label and its value on one line; canDisplayAll tells whether a value
// fits there whole.
class ReimItemDetailCell : public platform::TableViewCell {
public:
    static constexpr double kWidth = 375;
    static constexpr double kHeight = 44;

    ReimItemDetailCell();
    ~ReimItemDetailCell() override;

    static bool canDisplayAll(const std::string& text);

    std::shared_ptr<platform::Label> itemLabel() const { return itemLabel_; }
    std::shared_ptr<platform::Label> valueLabel() const { return valueLabel_; }

private:
    std::shared_ptr<platform::Label> itemLabel_;
    std::shared_ptr<platform::Label> valueLabel_;
};

// A name and an amount.
class ReimBigItemCell : public platform::TableViewCell {
public:
    static constexpr double kHeight = 44;

    ReimBigItemCell();
    ~ReimBigItemCell() override;

    // The row's add action; nothing is added from here.
    void onAddItem() { }

    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Label> moneyLabel() const { return moneyLabel_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> moneyLabel_;
};

// One input row of a flat item: a shown text (types 0 and 4), a growing
// text view (1), a number (2) or an amount in yuan (3).
class ReimSampleTableViewCell : public platform::TableViewCell {
public:
    static constexpr double kWidth = 320;
    static constexpr double kEmptyHeight = 68;
    static constexpr const char* kYuan = "￥";

    ReimSampleTableViewCell();
    ~ReimSampleTableViewCell() override;

    int cellType() const { return cellType_; }
    void setCellType(int type);
    // 68 without a text; else the text's height on 288-point lines (at most
    // 1,000) plus 46.
    static int CellHeightWithDetails(const Json& details);

    std::function<void(ReimSampleTableViewCell&)> touchInCell;
    std::function<void(const std::string&)> touchOutCell;
    // The text view's text and how much its height changed.
    void setOnSizeChange(std::function<void(const std::string&, double)> onSizeChange);
    const std::function<void(const std::string&, double)>& onSizeChange() const { return onSizeChange_; }

    std::string itemId;
    std::string itemValue;

    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Label> detailsLabel() const { return detailsLabel_; }
    std::shared_ptr<platform::TextField> inputField() const { return inputField_; }
    // The text view (inputView in the row's fields; the responder's own
    // inputView is the keyboard's stand-in).
    std::shared_ptr<platform::TextView> inputTextView() const { return inputView_; }

    bool resignFirstResponder() override;
    void layoutSubviews() override;

private:
    class TextViewListener;
    void inputBegan();
    void fieldEnded();
    void textViewEnded();
    void textViewChanged();

    int cellType_ = 0;
    std::function<void(const std::string&, double)> onSizeChange_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> detailsLabel_;
    std::shared_ptr<platform::TextField> inputField_;
    std::shared_ptr<platform::TextView> inputView_;
    std::shared_ptr<TextViewListener> listener_;
};
