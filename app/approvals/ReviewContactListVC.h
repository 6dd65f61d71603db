/*
 * Declares a read-only contact list and its cell; the controller is its own table's data source
 * and delegate, and answers with the contacts it was given.
 */
#pragma once
#include <memory>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

class Contact;
class MLSCircleRemoteImageButton;

// One person, department or group of a read-only list: avatar (not
// tappable) and name.
class ReviewContactListCell : public platform::TableViewCell {
public:
    // The constructor and the lookup for reusable cells must use this same text, or no cell is
    // found again.
    static constexpr const char* kIdentifier = "ReviewContactListCell";

    ReviewContactListCell();
    ~ReviewContactListCell() override;

    void setContact(const std::shared_ptr<Contact>& contact);
    // The cell's own copy, not the object passed to setContact; null when that was null.
    const std::shared_ptr<Contact>& contact() const { return contact_; }
    std::shared_ptr<MLSCircleRemoteImageButton> headButton() const { return headButton_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }

private:
    std::shared_ptr<Contact> contact_;
    std::shared_ptr<MLSCircleRemoteImageButton> headButton_;
    std::shared_ptr<platform::Label> nameLabel_;
};

// The people notified of a record, or the chosen contacts of a field that
// cannot be edited, read-only and in the given order.
class ReviewContactListVC : public platform::ViewController,
                            public platform::TableViewDataSource,
                            public platform::TableViewDelegate {
public:
    static constexpr const char* kClassName = "ReviewContactListVC";
    // Matches the fixed frames in the cell: 8 above, 40 for avatar and name, 8 below. Change them
    // together.
    static constexpr double kRowHeight = 56;

    ReviewContactListVC();
    ~ReviewContactListVC() override;

    void setContactList(std::vector<std::shared_ptr<Contact>> contacts);
    // Holds no nulls, because setContactList leaves them out; its size can be smaller than the
    // list handed in.
    const std::vector<std::shared_ptr<Contact>>& contactList() const { return contactList_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }

    void viewDidLoad() override;

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(contactList_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    // Rows do not react to touch, in keeping with a list that opens nothing.
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath&) override { return false; }

private:
    std::vector<std::shared_ptr<Contact>> contactList_;
    // Null until viewDidLoad, so code that can run earlier has to check it.
    std::shared_ptr<platform::TableView> tableView_;
};
