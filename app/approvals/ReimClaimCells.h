#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"
#include "platform/ui/TableViewCell.h"

namespace platform {
class Button;
class ImageView;
class Label;
class View;
class ViewController;
}
class MLSCircleRemoteImageButton;
class QZSingleReimItem;
class ReimItem;

// The rows of an expense claim: a big category with its total, one expense
// item, and the filer's row at the top of a detail. Amounts are shown from
// the text the server wrote, never through a float.

// A big category: its name and the total of its items. 44 points.
class reimBigItemTableViewCell : public platform::TableViewCell {
public:
    static constexpr double kHeight = 44;
    static constexpr const char* kAddButtonId = "reimBigItemTableViewCell.add";

    reimBigItemTableViewCell();
    ~reimBigItemTableViewCell() override;

    std::shared_ptr<platform::Label> bigClassNameLabel() const { return bigClassNameLabel_; }
    std::shared_ptr<platform::Label> sumLabel() const { return sumLabel_; }
    std::function<void()> addItemBigClass;
    void addButtonClick();
    std::shared_ptr<platform::Button> addButton() const { return addButton_; }
    double contentHeight() const { return kHeight; }

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Label> bigClassNameLabel_;
    std::shared_ptr<platform::Label> sumLabel_;
    std::shared_ptr<platform::Button> addButton_;
};

// One expense item: the day and month of its date, its small category, its
// amount and a mark when it has attachments. Its height follows its content.
class ReimSmallItemCell : public platform::TableViewCell {
public:
    static constexpr double kWidth = 375;

    ReimSmallItemCell();
    ~ReimSmallItemCell() override;

    void setSingleItem(const std::shared_ptr<QZSingleReimItem>& item);
    const std::shared_ptr<QZSingleReimItem>& singleItem() const { return singleItem_; }
    static int calHeightWithSingleItem(const std::shared_ptr<QZSingleReimItem>& item);
    // The flat form of an item, with its explanation; the same item again
    // changes nothing.
    void setItem(const std::shared_ptr<ReimItem>& item);
    const std::shared_ptr<ReimItem>& item() const { return item_; }
    void setDescription(const std::string& description, const std::string& money);
    void setDescription(const std::string& description) { setDescription(description, {}); }
    static int calcHeight(const std::string& description, const std::string& money);
    double contentHeight() const { return frame().height(); }

    std::shared_ptr<platform::Label> dayLabel() const { return dayLabel_; }
    std::shared_ptr<platform::Label> monthLabel() const { return monthLabel_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Label> moneyLabel() const { return moneyLabel_; }
    std::shared_ptr<platform::Label> descriptionLabel() const { return descriptionLabel_; }
    std::shared_ptr<platform::ImageView> attachmentIconView() const { return attachmentIconView_; }

private:
    void placeLabels();

    std::shared_ptr<QZSingleReimItem> singleItem_;
    std::shared_ptr<ReimItem> item_;
    std::shared_ptr<platform::Label> dayLabel_;
    std::shared_ptr<platform::Label> monthLabel_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> moneyLabel_;
    std::shared_ptr<platform::Label> descriptionLabel_;
    std::shared_ptr<platform::View> bottomSeperator_;
    std::shared_ptr<platform::ImageView> attachmentIconView_;
};

// Who filed the record, when, their department and the claim's total (or
// the record's subtitle for other kinds).
class ReimCreatorCell : public platform::TableViewCell {
public:
    static constexpr double kHeight = 72;

    ReimCreatorCell();
    ~ReimCreatorCell() override;

    void setData(const Json& record);
    void setVcController(std::weak_ptr<platform::ViewController> controller) { vcController_ = std::move(controller); }

    std::shared_ptr<MLSCircleRemoteImageButton> headButton() const { return headButton_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Label> departmentLabel() const { return departmentLabel_; }
    std::shared_ptr<platform::Label> timeLabel() const { return timeLabel_; }
    std::shared_ptr<platform::Label> moneyLabel() const { return moneyLabel_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<MLSCircleRemoteImageButton> headButton_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> departmentLabel_;
    std::shared_ptr<platform::Label> timeLabel_;
    std::shared_ptr<platform::Label> moneyLabel_;
    std::weak_ptr<platform::ViewController> vcController_;
};

// The zh_CN currency style of an amount text ("1234.5" → "¥1,234.50"),
// worked on its digits; a text that is no plain decimal number reads as 0.
std::string currencyTextOfAmount(std::string_view amount);
// "%ld" day and "%@月" month (Chinese numeral) of a moment in ms; both empty
// for a text shorter than 6 characters or unreadable.
std::pair<std::string, std::string> reimItemDayAndMonth(std::string_view milliseconds);
// The day (bold) and month (grey) labels of an item row.
void styleReimItemDateLabels(platform::Label& day, platform::Label& month);
// A flat item's day, month and small category on its row's labels.
void showReimItemHeading(const ReimItem& item, platform::Label& day, platform::Label& month, platform::Label& name);
