#pragma once
#include "platform/ui/TableViewCell.h"

#include <memory>

class ContactInfoItem;

namespace platform {
class Button;
class Label;
}

// A row of the member page's personal information: the label, the value
// (wrapping, as tall as it needs) and, for numbers, the text-message and
// call buttons.
class ContactDetailsCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterfaceName = "ContactDetailsCell";
    // The interface file the item's prepareCell loads.
    static void registerInterface();

    ContactDetailsCell();

    // Fills the labels, shows the buttons of the item's type and takes the
    // height the value needs.
    void setData(const std::shared_ptr<ContactInfoItem>& item);
    // Lays the row out again for the table's width (the value's lines, the
    // buttons at the right end and the height follow it).
    void fitWidth(double width);
    std::shared_ptr<ContactInfoItem> data() const { return data_.lock(); }

    // Text message (mobile numbers) and call (any number).
    void onBtn1();
    void onBtn2();

    const std::shared_ptr<platform::Label>& name() const { return name_; }
    const std::shared_ptr<platform::Label>& value() const { return value_; }
    const std::shared_ptr<platform::Button>& btn1() const { return btn1_; }
    const std::shared_ptr<platform::Button>& btn2() const { return btn2_; }

    static constexpr const char* kCallTitle = "拨打电话";

private:
    std::shared_ptr<platform::Label> name_;
    std::shared_ptr<platform::Label> value_;
    std::shared_ptr<platform::Button> btn1_;
    std::shared_ptr<platform::Button> btn2_;
    std::weak_ptr<ContactInfoItem> data_;
    double laidOutWidth_ = 0;
};
