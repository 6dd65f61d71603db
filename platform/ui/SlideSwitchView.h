#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace platform {

class Button;
class Image;
class ImageView;
class SlideSwitchView;
class ViewController;

class SlideSwitchViewDelegate {
public:
    virtual ~SlideSwitchViewDelegate() = default;
    virtual void slideSwitchViewWillSelectTab(SlideSwitchView&, int /*index*/) { }
    virtual void slideSwitchViewDidSelectTab(SlideSwitchView&, int /*index*/) { }
};

// A strip of tabs over horizontally paged screens: a tab per screen (its
// title), an indicator under the chosen tab, and the pages side by side in a
// paging scroll view. Tapping a tab shows its page; swiping the pages
// chooses the tab. Subclasses change how the tabs are built and chosen.
class SlideSwitchView : public View, public ScrollViewDelegate {
public:
    static constexpr double kTabHeight = 44;
    static constexpr int kButtonTagBase = 100;

    explicit SlideSwitchView(Rect frame = {});

    const std::vector<std::shared_ptr<ViewController>>& viewArray() const { return viewArray_; }
    void setViewArray(std::vector<std::shared_ptr<ViewController>> pages) { viewArray_ = std::move(pages); }
    // Builds the strip and the pages; call once the pages are set.
    void buildUI();
    // Chooses the tab of the page (as a tap would).
    void selectTab(int index);

    std::shared_ptr<ScrollView> topScrollView() const { return topScrollView_; }
    std::shared_ptr<ScrollView> rootScrollView() const { return rootScrollView_; }
    std::shared_ptr<ImageView> shadowImageView() const { return shadowImageView_; }
    const std::shared_ptr<Image>& shadowImage() const { return shadowImage_; }
    void setShadowImage(std::shared_ptr<Image> image) { shadowImage_ = std::move(image); }
    Color tabItemNormalColor() const { return tabItemNormalColor_; }
    void setTabItemNormalColor(Color color) { tabItemNormalColor_ = color; }
    Color tabItemSelectedColor() const { return tabItemSelectedColor_; }
    void setTabItemSelectedColor(Color color) { tabItemSelectedColor_ = color; }
    const std::shared_ptr<Image>& tabItemNormalBackgroundImage() const { return tabNormalBackground_; }
    void setTabItemNormalBackgroundImage(std::shared_ptr<Image> image) { tabNormalBackground_ = std::move(image); }
    const std::shared_ptr<Image>& tabItemSelectedBackgroundImage() const { return tabSelectedBackground_; }
    void setTabItemSelectedBackgroundImage(std::shared_ptr<Image> image) { tabSelectedBackground_ = std::move(image); }
    int userSelectedChannelID() const { return userSelectedChannelID_; }
    bool isRootScroll() const { return isRootScroll_; }
    std::shared_ptr<SlideSwitchViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SlideSwitchViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // The tab buttons in page order.
    std::vector<std::shared_ptr<Button>> tabButtons() const;

    // "E4E4E4" or "#E4E4E4"; black for a text that is no colour.
    static Color colorFromHexRGB(const std::string& hex);

    void layoutSubviews() override;
    void scrollViewDidEndDecelerating(ScrollView& scroll) override;

protected:
    virtual void createNameButtons();
    virtual void selectNameButton(Button& button);
    virtual void adjustScrollViewContentX(Button& button);
    void wireTab(Button& button);

    std::vector<std::shared_ptr<ViewController>> viewArray_;
    std::shared_ptr<ScrollView> topScrollView_;
    std::shared_ptr<ScrollView> rootScrollView_;
    std::shared_ptr<ImageView> shadowImageView_;
    std::shared_ptr<Image> shadowImage_;
    Color tabItemNormalColor_ = Color::rgb(102, 102, 102);
    Color tabItemSelectedColor_ = Color::rgb(40, 136, 229);
    std::shared_ptr<Image> tabNormalBackground_;
    std::shared_ptr<Image> tabSelectedBackground_;
    int userSelectedChannelID_ = kButtonTagBase;
    bool isRootScroll_ = false;
    std::weak_ptr<SlideSwitchViewDelegate> delegate_;
};

} // namespace platform
