#pragma once
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace platform {
class ActivityIndicatorView;
class ImageView;
class Label;
}

// The view above a pull-to-refresh list's rows, uncovered when the user
// pulls. It shows a grey spinner from the moment it is built; its last-update
// and status labels and its arrow exist but stay hidden. The last-update text
// is kept in the user defaults for the next list.
class RefreshTableHeaderView : public platform::View {
public:
    // 0 pulled far enough (let go to reload), 1 normal, 2 loading.
    enum State : int { Pulling = 0, Normal = 1, Loading = 2 };

    static constexpr const char* kLastRefreshKey = "RefreshTableView_LastRefresh";
    static constexpr const char* kLastRefreshFormat = "上次更新时间: ";
    static constexpr const char* kLoadingText = "装载中...";

    explicit RefreshTableHeaderView(platform::Rect frame);
    ~RefreshTableHeaderView() override;

    // "上次更新时间: " and the time now ("03/07/2016 02:05:PM") into the
    // last-update label and the user defaults.
    void setCurrentDate();
    void startLoading();
    // The header keeps its loading look whatever it is asked.
    void setState(int state);
    int state() const { return state_; }

    std::shared_ptr<platform::Label> lastUpdatedLabel() const { return lastUpdatedLabel_; }
    std::shared_ptr<platform::Label> statusLabel() const { return statusLabel_; }
    std::shared_ptr<platform::ImageView> arrowImage() const { return arrowImage_; }
    std::shared_ptr<platform::ActivityIndicatorView> activityView() const { return activityView_; }

private:
    std::shared_ptr<platform::Label> lastUpdatedLabel_;
    std::shared_ptr<platform::Label> statusLabel_;
    std::shared_ptr<platform::ImageView> arrowImage_;
    std::shared_ptr<platform::ActivityIndicatorView> activityView_;
    int state_ = Normal;
};
