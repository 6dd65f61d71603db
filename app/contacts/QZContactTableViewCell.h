#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class Contact;

namespace platform {
class Button;
class Image;
class ImageView;
class Label;
}

// How a picker row shows its contact: not chosen, chosen, or chosen by the
// caller beforehand and not removable.
enum ContactSelectionState : int {
    kContactNotSelected = 0,
    kContactSelected = 1,
    kContactSelectedLocked = 2,
};

// The one-line row of the contact books: the avatar (or the first letter of
// a department's name), the name, the member's status badge, a check box in
// selection mode and, for a department that opens, its member count. Built
// from its interface file; main thread only.
class QZContactTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterfaceName = "QZContactTableViewCell";
    static constexpr const char* kNoNameText = "未设置名称";
    static constexpr double kRowHeight = 55;
    static constexpr double kAvatarSide = 35;
    static constexpr double kAvatarLeft = 16;
    static constexpr double kNameGap = 20;
    static constexpr double kSelectModeNameWidth = 150;

    // Registers the row's interface file and the two-line row's (once).
    static void registerInterfaces();
    explicit QZContactTableViewCell(std::string reuseIdentifier = kInterfaceName);

    // Anything but a contact leaves the row as it is.
    virtual void setUser(const std::shared_ptr<Contact>& contact);
    const std::shared_ptr<Contact>& user() const { return user_; }
    bool isSelectedContact() const { return isSelected_; }
    void setIsSelectedContact(bool selected) { isSelected_ = selected; }

    void enableSelectMode(bool enable, int state);
    void setSelectMode(bool on);
    void changeNameLableFrame(bool selectMode);
    virtual void enableManagerMode(bool) { }
    void prepareForReuse() override;
    bool canBecomeFirstResponder() const override { return true; }
    void layoutSubviews() override;

    // The member's status badge; none for anything but a company user.
    static std::shared_ptr<platform::Image> statusImageForContact(const Contact& contact);
    static std::string statusImageNameForContact(const Contact& contact);
    // The bundle picture named by the contact's default icon.
    static std::shared_ptr<platform::Image> defaultIconImage(const std::string& name);
    // The check box's picture of a state; "" for a state that has none.
    static std::string checkBoxImageName(int state);

    std::shared_ptr<platform::ImageView> thumbNail() const { return thumbNail_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Label> jobTitleLabel() const { return jobTitleLabel_; }
    std::shared_ptr<platform::ImageView> statusView() const { return statusView_; }
    std::shared_ptr<platform::Button> selectImageView() const { return selectImageView_; }
    std::shared_ptr<platform::Label> memberNumLabel() const { return memberNumLabel_; }
    std::shared_ptr<platform::View> majorView() const { return majorView_; }
    // What the check box shows ("" for none) and the status badge's name.
    const std::string& shownCheckBoxImage() const { return checkBoxImage_; }
    const std::string& shownStatusImage() const { return statusImage_; }
    // The avatar's source: "letter", "quan" or the address asked for.
    const std::string& shownAvatar() const { return avatarSource_; }

    std::function<void()> onClickSelectBox;
    void onClickSelect();

protected:
    void fillOneLine(const std::shared_ptr<Contact>& contact);
    void describe(std::string& line) const override;

    std::shared_ptr<Contact> user_;
    bool isSelected_ = false;
    std::shared_ptr<platform::View> majorView_;
    std::shared_ptr<platform::ImageView> thumbNail_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> jobTitleLabel_;
    std::shared_ptr<platform::ImageView> statusView_;
    std::shared_ptr<platform::Button> selectImageView_;
    std::shared_ptr<platform::Label> memberNumLabel_;
    std::string checkBoxImage_;
    std::string statusImage_;
    std::string avatarSource_;
    bool selectMode_ = false;
};
