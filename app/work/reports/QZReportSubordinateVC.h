#pragma once
#include <memory>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/ui/TableView.h"

class Contact;
namespace platform {
class ImageView;
}

// 汇报下属: the colleagues, chat groups and departments whose work reports
// the manager follows, loaded from the server each time the screen loads and
// changed through the contact picker. Main thread.
class QZReportSubordinateVC : public QZViewController,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate {
public:
    using ContactList = std::vector<std::shared_ptr<Contact>>;
    static constexpr double kRowHeight = 55;
    static constexpr const char* kPickerTitle = "添加汇报下属";

    // Users first, then chat groups and departments.
    ContactList allContacts() const;
    const ContactList& users() const { return users_; }
    const ContactList& groups() const { return groups_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::ImageView> emptyImageView() const { return emptyImageView_; }

    // The picker, preselected with the subordinates.
    void add();
    // What the picker confirmed: saved when it differs from what is shown.
    void pickerChose(const ContactList& users, const ContactList& departments, const ContactList& groups);
    void configData();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    int numberOfRows(platform::TableView&, int) override { return int(allContacts().size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }

private:
    std::shared_ptr<QZReportSubordinateVC> self();
    void update(ContactList savedUsers, ContactList savedGroups);
    void popToSelf();

    ContactList users_;
    ContactList groups_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::ImageView> emptyImageView_;
};
