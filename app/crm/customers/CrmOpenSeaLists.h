#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "crm/foundation/views/CrmBaseTableViewCell.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class CrmCustomer;
class CrmRoundCornerView;
namespace platform {
class Button;
class ImageView;
class Label;
}

// Told the open sea the user chose in the choice list.
class TableViewControllerDelegate {
public:
    virtual ~TableViewControllerDelegate() = default;
    virtual void selectOpenseaId(const std::string& openseaId) = 0;
};

// One open sea of the choice list: a check box, its name and a line.
class CrmOpenSeaListCell : public platform::TableViewCell {
public:
    static constexpr const char* kIdentifier = "crmOpenSeaListCell";
    CrmOpenSeaListCell();
    std::shared_ptr<platform::ImageView> checkImage() const { return checkImage_; }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::View> splitLine() const { return splitLine_; }
    void setSelected(bool selected, bool animated = false) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ImageView> checkImage_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::View> splitLine_;
};

// The list in which the user picks the open sea a customer moves into: it
// loads the seas, chooses the first once loaded and reports every choice.
class CrmOpenSeaListTableViewController : public platform::ViewController,
                                          public platform::TableViewDataSource,
                                          public platform::TableViewDelegate {
public:
    static constexpr double kRowHeight = 60;

    std::shared_ptr<TableViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TableViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const Json& openseaLists() const { return openseaLists_; }
    void setOpenseaLists(Json items) { openseaLists_ = std::move(items); }
    std::shared_ptr<platform::TableView> tableView();
    void loadOpenSeaLists();
    void setBackgroundView(platform::TableViewCell& cell);

    void loadView() override;
    void viewDidLoad() override;

    int numberOfRows(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    std::weak_ptr<TableViewControllerDelegate> delegate_;
    Json openseaLists_;
    std::vector<std::string> activityTypes_;
    std::vector<std::string> activityNames_;
    bool statue_ = true;
};

// A customer of the open-sea customer list: a card with the name, one date
// and the claim button the list wires.
class CrmOpenSeaCell : public CrmBaseTableViewCell {
public:
    static constexpr const char* kIdentifier = "CrmOpenSeaCell";
    static constexpr double kRowHeight = 75;
    CrmOpenSeaCell();
    // 1 entry time, 2 update time and 3 name show a date; other types leave
    // the label as it was.
    void setCustomer(const std::shared_ptr<CrmCustomer>& customer, std::int64_t orderType);
    std::shared_ptr<platform::Label> fullname() const { return fullname_; }
    std::shared_ptr<platform::Label> upadateDate() const { return upadateDate_; }
    std::shared_ptr<platform::Button> removeOpenSea() const { return removeOpenSea_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<CrmRoundCornerView> bgView_;
    std::shared_ptr<platform::Label> fullname_;
    std::shared_ptr<platform::Label> upadateDate_;
    std::shared_ptr<platform::Button> removeOpenSea_;
};
