#pragma once
#include <memory>
#include <string>

#include "work/QZWorkViewController.h"

// 公告中心: the announcements (objectType 104) the workbench opens. Only an
// announcement administrator gets the compose button; a card introduces the
// screen once. Main thread.
class QZAnnouncementCenterViewController : public QZWorkViewController {
public:
    static constexpr const char* kFeatureCardKey = "showAnnouncementFeatureCard";

    QZAnnouncementCenterViewController();

    std::string activityType() const override { return "104"; }
    std::string cellClass() const override;
    double heightForItem(const QZWorkViewItem& item) override;
    std::shared_ptr<platform::ViewController> composeViewController() override;
    std::shared_ptr<QZWorkStatusDetailViewController> detailPageAtIndexPath(const platform::IndexPath& path) override;
    void searchClick() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
};
