#pragma once
#include <memory>
#include <optional>
#include <string>

#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"

class QZAppsView;
namespace AppLayout {
struct ShownLayout;
}
namespace platform {
class ImageView;
class Label;
}

// The More screen: the apps of the more list in a grid whose marks add them
// to the workbench, and an empty state when none are left. It fetches the
// layout once, when its view is built. Main thread.
class QZLoadAppsMoreViewController : public QZViewController {
public:
    static constexpr const char* kClassName = "QZLoadAppsMoreViewController";
    static constexpr const char* kEmptyTitle = "暂无更多应用";
    static constexpr const char* kEmptyContent = "工作台上的应用可以长按后移到这里";

    QZLoadAppsMoreViewController();
    ~QZLoadAppsMoreViewController() override;

    void loadData();
    // What the fetch's completion does: a reply that came is stored and
    // shown; a failed fetch (a message) shows what is stored.
    void loadReply(const Json& data, const std::optional<std::string>& message);
    void loadLocalData();
    std::shared_ptr<QZAppsView> appsView() const { return appsView_; }
    bool isEmptyShown() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    std::string getPageCode() const override { return "M00047"; }

private:
    void showEmpty(bool empty);
    void showLayout(AppLayout::ShownLayout shown);

    std::shared_ptr<QZAppsView> appsView_;
    std::shared_ptr<platform::ImageView> emptyView_;
    std::shared_ptr<platform::Label> labelTitle_;
    std::shared_ptr<platform::Label> labelContent_;
};
