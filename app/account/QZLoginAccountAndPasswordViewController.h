/*
 * Declares a table screen that is its own data source and delegate. The table has a fixed shape,
 * so its counts and heights are answered right here, while the cells come ready-made from the
 * interface builder.
 */
#pragma once
#include <memory>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Label;
class TableViewCell;
}

// Account and security: the login mobile and the password, each changed
// after the current password was checked again. Main thread.
class QZLoginAccountAndPasswordViewController : public platform::ViewController,
                                                public platform::TableViewDataSource,
                                                public platform::TableViewDelegate {
public:
    static constexpr const char* kInterfaceName = "QZLoginAccountAndPasswordViewController";

    QZLoginAccountAndPasswordViewController();
    ~QZLoginAccountAndPasswordViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Two sections of one row, rather than one section of two, so that a header separates the
    // rows. A third section would also need its own case in cellForRow and didSelectRow, which
    // treat any section but 0 as the password.
    int numberOfSections(platform::TableView&) override { return 2; }
    int numberOfRows(platform::TableView&, int) override { return 1; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 10; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    std::shared_ptr<platform::Label> loginIDLabel() const { return loginIDLabel_; }
    void setOutlets(std::shared_ptr<platform::TableView> table, std::shared_ptr<platform::Label> loginIDLabel,
                    std::shared_ptr<platform::TableViewCell> changeloginIDCell, std::shared_ptr<platform::TableViewCell> changePwdCell);

private:
    // The current login account in its label.
    void showLoginAccount();
    // Weak, because the view tree owns the table.
    std::weak_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::Label> loginIDLabel_;
    // Strong, because the table asks for these cells after the builder has returned.
    std::shared_ptr<platform::TableViewCell> changeloginIDCell_;
    std::shared_ptr<platform::TableViewCell> changePwdCell_;
};
