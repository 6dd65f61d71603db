#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"
#include "workbench/QZWorkConsoleBaseCell.h"

class QZAppsView;
namespace AppLayout {
struct ShownLayout;
}

// The "办公应用" card: the main app grid, as high as the grid. It fetches the
// layout, shows what is stored, asks the workbench to show it once and to
// reload it when the grid's height changes, and passes editing on. Main
// thread.
class QZWorkConsoleCell_apps : public QZWorkConsoleBaseCell {
public:
    static constexpr const char* kClassName = "QZWorkConsoleCell_apps";

    ~QZWorkConsoleCell_apps() override;

    void reloadData(bool force) override;
    double cellHeight() override;
    void loadData();
    // What the fetch's completion does: a reply that came is stored and
    // shown; a failed fetch (a message) shows what is stored.
    void loadReply(const Json& data, const std::optional<std::string>& message);
    void loadLocalData();
    std::shared_ptr<QZAppsView> appsView() const { return appsView_; }
    bool isFirstLoad() const { return bFirstLoad_; }

    void layoutSubviews() override;

protected:
    void internalInit() override;

private:
    void showLayout(AppLayout::ShownLayout shown);

    std::shared_ptr<QZAppsView> appsView_;
    bool bFirstLoad_ = true;
};
