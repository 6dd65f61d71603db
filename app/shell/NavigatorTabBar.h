#pragma once
#include "platform/ui/View.h"
#include "shell/NavigatorTabBarItemViewDelegate.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NavigatorTabBarDelegate;
class NavigatorTabBarItemView;
namespace platform {
class ImageView;
}

// The main tab frame's bar: four item views side by side on the bar's
// background. It only reports presses to its delegate; the frame decides and
// then moves the highlight with updateSelectedTabIndex. Every operation on
// one item ignores an index outside the items. Main thread.
class NavigatorTabBar : public platform::View, public NavigatorTabBarItemViewDelegate {
public:
    static constexpr double kHeight = 52;
    static constexpr int kItemCount = 4;
    // The new-feature dot's view tag, size and place from the item's centre.
    static constexpr int kNewFeatureTag = 2341;
    static constexpr double kNewFeatureSize = 16;
    static constexpr double kNewFeatureOffsetX = 10;
    static constexpr double kNewFeatureTop = 2;

    // As wide as the main screen; item 0 selected.
    static std::shared_ptr<NavigatorTabBar> create();
    // The pictures a bar just made shows: its background, item 0's selected
    // picture and the other items' unselected ones.
    static std::vector<std::string> firstFramePictures();
    NavigatorTabBar();

    std::shared_ptr<platform::ImageView> backgroundView() const { return backgroundView_; }
    const std::vector<std::shared_ptr<NavigatorTabBarItemView>>& itemViews() const { return itemViews_; }
    std::shared_ptr<NavigatorTabBarItemView> itemView(int index) const;

    int selectedTabIndex() const { return selectedTabIndex_; }
    // Reports the index to the delegate only.
    void setSelectedTabIndex(int index);
    // Moves the highlight to item `index` and remembers it.
    void updateSelectedTabIndex(int index);

    std::optional<std::string> badgeTextForTabIndex(int index) const;
    // A badge that shows also removes the item's new-feature dot.
    void setBadgeTextForTabIndex(const std::string& text, int index);
    // Refused while the item shows a badge; added at most once.
    void setNewFeatureForTabIndex(bool feature, int index);
    bool hasNewFeature(int index) const;

    void setDelegate(const std::weak_ptr<NavigatorTabBarDelegate>& delegate) { delegate_ = delegate; }

    void navigatorTabBarItemViewPressed(NavigatorTabBarItemView& itemView) override;
    void layoutSubviews() override;

private:
    void build();

    std::shared_ptr<platform::ImageView> backgroundView_;
    std::vector<std::shared_ptr<NavigatorTabBarItemView>> itemViews_;
    int selectedTabIndex_ = 0;
    std::weak_ptr<NavigatorTabBarDelegate> delegate_;
};
