#pragma once
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class Contact;

namespace platform {
class ImageView;
class Label;
}

// A phone-book entry in a list: name, number, and "已激活" when the number
// belongs to an activated colleague; a check box as accessory in selection
// mode. Main thread only.
class SystemContactCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterfaceName = "SystemContactCell";
    static constexpr double kCheckBoxSide = 28;

    static void registerInterface();
    SystemContactCell();

    // Anything but a contact leaves the row as it is.
    void setUser(const std::shared_ptr<Contact>& contact);
    const std::shared_ptr<Contact>& user() const { return user_; }
    std::string getStatus() const;
    void enableSelectMode(bool enable, int state);

    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Label> phoneLabel() const { return phoneLabel_; }
    std::shared_ptr<platform::Label> statusLabel() const { return statusLabel_; }
    // The check box's picture name, "" for none.
    const std::string& shownCheckBoxImage() const { return checkBoxImage_; }

private:
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> phoneLabel_;
    std::shared_ptr<platform::Label> statusLabel_;
    std::shared_ptr<Contact> user_;
    std::string checkBoxImage_;
};
