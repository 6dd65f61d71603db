#pragma once
#include <memory>
#include <optional>

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Label;
}

// Told which recognition way the user chose: the row (0 CamCard on the
// phone, 1 the web service) and whether CamCard was installed at the tap.
// (The open-sea choice list already holds the name its product protocol
// shares, so this one is named after its table.)
class CrmCamCardSelectViewDelegate {
public:
    virtual ~CrmCamCardSelectViewDelegate() = default;
    virtual void onButtonTouchUpInside(long row, bool installCard) = 0;
};

// A recognition way: its title and a line on what it needs.
class CrmCamCardSelectViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterfaceName = "CrmCamCardSelectViewCell";

    CrmCamCardSelectViewCell();
    std::shared_ptr<platform::Label> operatieLabel() const { return operatieLabel_.lock(); }
    std::shared_ptr<platform::Label> operatieStatusLabel() const { return operatieStatusLabel_.lock(); }

    // The interface file of the cell.
    static void registerInterface();

private:
    std::weak_ptr<platform::Label> operatieLabel_;
    std::weak_ptr<platform::Label> operatieStatusLabel_;
};

// The two-row choice between recognising a card with CamCard and with the
// web service, shown inside the scan's ask dialog.
class CrmCamCardSelectView : public platform::ViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate {
public:
    static constexpr double kRowHeight = 68;
    static constexpr const char* kLocalTitle = "本地识别";
    static constexpr const char* kWebTitle = "网络识别";
    static constexpr const char* kLocalStatus = "需要安装第三方APP（%@)";
    static constexpr const char* kInstalled = "已安装";
    static constexpr const char* kNotInstalled = "尚未安装";
    static constexpr const char* kWebStatus = "无需安装第三方APP，建议wifi环境使用";

    std::shared_ptr<CrmCamCardSelectViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CrmCamCardSelectViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<platform::TableView> tableView();

    // Reports the row to the delegate with CamCard's presence now.
    void buttonTouchUpInside(long row);

    void loadView() override;
    void viewDidLoad() override;

    int numberOfRows(platform::TableView&, int) override { return 2; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    std::weak_ptr<CrmCamCardSelectViewDelegate> delegate_;
};
