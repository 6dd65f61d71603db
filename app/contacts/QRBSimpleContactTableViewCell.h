#pragma once
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class Contact;

namespace platform {
class ImageView;
class Label;
}

// A plain row of a person: avatar, name and, for the people a list marks, a
// status text ("补交" unless told otherwise: a work report handed in late).
class QRBSimpleContactTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterfaceName = "QRBSimpleContactTableViewCell";
    static constexpr const char* kDefaultStatus = "补交";

    static void registerInterface();
    QRBSimpleContactTableViewCell();

    // Anything but a contact leaves the row as it is.
    void setUser(const std::shared_ptr<Contact>& contact);
    const std::shared_ptr<Contact>& user() const { return user_; }
    // An empty status reads (and is kept) as "补交".
    const std::string& status();
    void setStatus(std::string status) { status_ = std::move(status); }
    bool isNeedShowStatus() const { return isNeedShowStatus_; }
    void setIsNeedShowStatus(bool show);

    std::shared_ptr<platform::ImageView> thumbNail() const { return thumbNail_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Label> statusLabel() const { return statusLabel_; }

private:
    std::shared_ptr<platform::ImageView> thumbNail_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> statusLabel_;
    std::shared_ptr<Contact> user_;
    std::string status_;
    bool isNeedShowStatus_ = false;
};
