#pragma once
#include "platform/ui/View.h"
#include "shell/NavigatorTabBarItem.h"

#include <memory>
#include <string>

class BadgeView;
class NavigatorTabBarItemViewDelegate;
namespace platform {
class Button;
class ImageView;
class Label;
}

// One tab of the bar: its picture above its title, each in a selected and an
// unselected variant that cross-fade, a count badge and room for the
// new-feature dot. A variant's picture is decoded the first time the variant
// shows. A press fires on touch-down. Main thread.
class NavigatorTabBarItemView : public platform::View {
public:
    static constexpr double kWidth = 80;
    static constexpr double kHeight = 52;
    static constexpr double kTitleTop = 36;
    static constexpr double kTitleHeight = 12;
    static constexpr double kImageTop = 4;
    static constexpr double kTitleFontSize = 10;
    static constexpr double kSelectionFadeDuration = 0.2;

    static std::shared_ptr<NavigatorTabBarItemView> create(NavigatorTabBarItem item);
    explicit NavigatorTabBarItemView(NavigatorTabBarItem item);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected, bool animated);

    const NavigatorTabBarItem& item() const { return item_; }
    // A different item reloads the titles and pictures.
    void setItem(NavigatorTabBarItem item);
    unsigned itemIndex() const { return itemIndex_; }
    void setItemIndex(unsigned index) { itemIndex_ = index; }
    // Ascending by index: the order of the bar.
    bool itemIndexCompare(const NavigatorTabBarItemView& other) const { return itemIndex_ < other.itemIndex_; }

    const std::string& badgeText() const { return badgeText_; }
    // Empty or "0" hides the badge; 100 and more reads "99+".
    void setBadgeText(const std::string& text);

    void setDelegate(const std::weak_ptr<NavigatorTabBarItemViewDelegate>& delegate) { delegate_ = delegate; }

    std::shared_ptr<platform::Button> button() const { return button_; }
    std::shared_ptr<platform::View> titleWrapperView() const { return titleWrapperView_; }
    std::shared_ptr<platform::Label> selectedTitleLabel() const { return selectedTitleLabel_; }
    std::shared_ptr<platform::Label> unSelectedTitleLabel() const { return unSelectedTitleLabel_; }
    std::shared_ptr<platform::ImageView> selectedImageView() const { return selectedImageView_; }
    std::shared_ptr<platform::ImageView> unSelectedImageView() const { return unSelectedImageView_; }
    // Made with the first badge text.
    std::shared_ptr<BadgeView> badgeView() const { return badgeView_; }

    void layoutSubviews() override;
    void didMoveToWindow() override;

private:
    void buildSubviews();
    void reloadItem();
    void pressed();
    static void loadPicture(platform::ImageView& view, const std::string& name, bool& loaded);

    NavigatorTabBarItem item_;
    unsigned itemIndex_ = 0;
    bool selected_ = false;
    bool selectedImageLoaded_ = false;
    bool unselectedImageLoaded_ = false;
    std::string badgeText_;
    std::weak_ptr<NavigatorTabBarItemViewDelegate> delegate_;
    std::shared_ptr<platform::Button> button_;
    std::shared_ptr<platform::View> titleWrapperView_;
    std::shared_ptr<platform::Label> selectedTitleLabel_;
    std::shared_ptr<platform::Label> unSelectedTitleLabel_;
    std::shared_ptr<platform::ImageView> selectedImageView_;
    std::shared_ptr<platform::ImageView> unSelectedImageView_;
    std::shared_ptr<BadgeView> badgeView_;
};
