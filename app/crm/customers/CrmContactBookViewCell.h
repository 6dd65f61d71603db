/*
 * Declares a table row for one address-book entry, with its tick state and three callbacks to the
 * owner of the list. The subviews are handed out as shared pointers, so a caller that keeps one
 * keeps that view alive after the row has gone. The reuse identifier given at construction picks
 * the layout, and the entry itself is set separately through setUser(), so one row can serve many
 * entries in turn.
 */
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class Contact;
class QPAddressBookUser;
namespace platform {
class Button;
class ImageView;
class Label;
class Switch;
}

// A row of the address-book import: the entry's picture, name, department
// and position, and its tick box (unticked, ticked, or locked grey once
// imported). "CrmContactBookViewCell" lays out two lines for an entry with
// a company; "CrmContactBookViewNameCell" one line (every phone-book entry).
class CrmContactBookViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "CrmContactBookViewCell";
    static constexpr const char* kNameReuseIdentifier = "CrmContactBookViewNameCell";
    static constexpr const char* kNoName = "未设置名称";
    static constexpr double kRowHeight = 66;

    // Without an argument the row is the one-line kind; pass kReuseIdentifier to get two lines.
    explicit CrmContactBookViewCell(std::string reuseIdentifier = kNameReuseIdentifier);

    // Returns a reference to the member: copy the pointer if it must outlast the next setUser().
    const std::shared_ptr<Contact>& user() const { return user_; }
    void setUser(const std::shared_ptr<Contact>& user);
    // State 0 unticked, 1 ticked, 2 locked.
    void enableSelectMode(bool on, int state);
    void enableViewMember(bool shown);
    void displayStatus(const std::shared_ptr<QPAddressBookUser>& user);
    bool isSelected() const { return isSelected_; }
    int selectState() const { return state_; }

    // These three are empty until the owner sets them, and calling an empty std::function throws,
    // so test one before the call.
    std::function<void()> onClickSelectBox;
    std::function<void()> onClickViewMember;
    std::function<void(const std::string& id, bool on)> onChangeStatus;

    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Label> DepLabel() const { return depLabel_; }
    std::shared_ptr<platform::Label> jobTitleLabel() const { return jobTitleLabel_; }
    std::shared_ptr<platform::ImageView> thumbNail() const { return thumbNail_; }
    std::shared_ptr<platform::Button> selectImageView() const { return selectImageView_; }
    std::shared_ptr<platform::ImageView> statusView() const { return statusView_; }
    std::shared_ptr<platform::Button> viewMemberBtn() const { return viewMemberBtn_; }

    void onClickSelect();
    void onViewMember();
    bool canBecomeFirstResponder() const override { return true; }
    void layoutSubviews() override;

private:
    bool twoLines() const;

    std::shared_ptr<Contact> user_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> depLabel_;
    std::shared_ptr<platform::Label> jobTitleLabel_;
    std::shared_ptr<platform::ImageView> thumbNail_;
    std::shared_ptr<platform::Button> selectImageView_;
    std::shared_ptr<platform::ImageView> statusView_;
    std::shared_ptr<platform::Button> viewMemberBtn_;
    bool isSelected_ = false;
    bool selectMode_ = false;
    int state_ = 0;
};
