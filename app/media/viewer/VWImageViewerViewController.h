#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/graphics/Color.h"
#include "platform/ui/ScrollView.h"

class VWImageSource;
class VWImageView;
class VWImageViewerViewControllerDelegate;

namespace platform {
class Button;
class ImageView;
class Label;
class View;
class Window;
struct Notification;
}

// The full-screen picture viewer: pages through a source's pictures, each a
// zoomable page, recycling a handful of page views however long the source.
//
// Viewing (the default): black pages, a bottom bar with the position, the
// view-original button for resized server pictures (when enabled) and a
// more button (save to the album, favourites); a long press opens the same
// sheet and a tap on a picture closes the viewer. Selection (`sending`): a
// top bar with back and a tick that unticks or reticks the current picture,
// a bottom bar with the count of ticked ones and confirm; leaving hands the
// unticked positions to the blocks.
//
// show() puts the viewer in a window of its own above the status bar,
// fading in; closing fades that window out. A caller may push or present it
// instead and take it off itself.
class VWImageViewerViewController : public QZViewController, public platform::ScrollViewDelegate {
public:
    // Positions the user unticked, each with the text "1".
    using UncheckedPositions = std::map<std::int64_t, std::string>;
    using PositionsBlock = std::function<void(const UncheckedPositions&)>;

    static constexpr double kFadeInSeconds = 0.5;
    static constexpr double kFadeOutSeconds = 0.2f;
    static constexpr double kWindowLevel = 1000 + 1;  // the status bar's, plus one
    static constexpr double kNeighbourGap = 30;

    VWImageViewerViewController(std::shared_ptr<VWImageSource> source, std::int64_t imageIndex = 0);
    ~VWImageViewerViewController() override;

    // --- Showing ---
    void show();
    // The window show() put on screen, while it is there.
    static std::shared_ptr<platform::Window> shownWindow();
    // Positions outside the items are ignored.
    void moveToImageAtIndex(std::int64_t index, bool animated);
    std::int64_t currentImageIndex() const { return pageIndex_; }
    std::int64_t currentPageIndex() const { return currentPageIndex_; }

    // --- Settings (before show) ---
    std::weak_ptr<VWImageViewerViewControllerDelegate> delegate;
    bool sending = false;
    PositionsBlock finishBlock;
    PositionsBlock sendBlock;
    bool customDismiss = false;
    bool bDisplayViewOriginalBtn = false;
    bool needTreasure = true;
    bool showNumberOfItemsInTitle = true;
    platform::Color backgroundColorHidden = platform::Color::black();
    platform::Color backgroundColorVisible = platform::Color::whiteColor();

    // --- Reading ---
    const std::shared_ptr<VWImageSource>& imageSource() const { return imageSource_; }
    std::shared_ptr<platform::Label> countLabel() const { return countLabel_; }
    void setCountLabel(std::shared_ptr<platform::Label> label) { countLabel_ = std::move(label); }
    const UncheckedPositions& uncheckIndexDict() const { return uncheckIndexDict_; }
    bool barsHidden() const { return barsHidden_; }
    bool statusBarHidden() const { return statusBarHidden_; }
    bool isCurrentVCDissmissed() const { return isCurrentVCDissmissed_; }
    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_; }
    // One slot per item: a page view, attached or waiting for reuse, or none.
    const std::vector<std::shared_ptr<VWImageView>>& imageViews() const { return imageViews_; }
    std::shared_ptr<platform::View> bottomBar() const { return bottomBar_; }
    std::shared_ptr<platform::View> navBar() const { return navBar_; }
    std::shared_ptr<platform::Button> checkedButton() const { return checkedButton_; }
    std::shared_ptr<platform::Label> sumLabel() const { return sumLabel_; }
    std::shared_ptr<platform::Button> viewOrignalBtn() const { return viewOrignalBtn_; }
    std::shared_ptr<platform::Button> saveBtn() const { return saveBtn_; }
    // The shown item's URL without a size suffix; empty for ready or local
    // pictures.
    std::string currentImageUrl() const;
    std::string getImageUrlAtIndex(std::int64_t index) const;

    // --- Steps a subclass may replace or call ---
    virtual void layoutToolBar();
    virtual void back();
    virtual void done();
    virtual void dismissCurrentVC();
    bool canDismiss() const;
    void check();
    void presentMoreActionsActionSheet();
    void viewOriginalButtonClick();
    void downloadImage();
    void doTreasure();

    // --- Screen ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didReceiveMemoryWarning() override;
    bool shouldAutorotate() const override { return false; }
    bool prefersStatusBarHidden() const { return statusBarHidden_; }

    // --- Paging ---
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewWillBeginDecelerating(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

private:
    void setBarsHidden(bool hidden, bool animated);
    void setViewState();
    void updateCheckUI();
    void updateViewOriginalButton();
    void setupScrollViewContentSize();
    void enqueueImageViewAtIndex(std::int64_t index);
    std::shared_ptr<VWImageView> dequeueImageView();
    void loadScrollViewWithPage(std::int64_t page);
    void layoutScrollViewSubviews();
    platform::Rect pageFrame(std::int64_t page, double width, double height, std::int64_t centre) const;
    std::int64_t centerImageIndex() const;
    std::int64_t count() const;
    void toggleBarsNotification(const platform::Notification& notification);
    void imageViewDidFinishLoading(const platform::Notification& notification);
    bool ownsPage(const void* sender) const;

    std::shared_ptr<VWImageSource> imageSource_;
    UncheckedPositions uncheckIndexDict_;
    std::shared_ptr<platform::Button> checkedButton_;
    std::shared_ptr<platform::ImageView> sumImageView_;
    std::shared_ptr<platform::Label> sumLabel_;
    std::shared_ptr<platform::Button> viewOrignalBtn_;
    std::shared_ptr<platform::Button> saveBtn_;
    std::shared_ptr<platform::View> bottomBar_;
    std::shared_ptr<platform::View> navBar_;
    std::shared_ptr<platform::Label> countLabel_;
    std::shared_ptr<platform::ScrollView> scrollView_;
    std::vector<std::shared_ptr<VWImageView>> imageViews_;
    std::int64_t pageIndex_ = 0;
    std::int64_t currentPageIndex_ = 0;
    bool barsHidden_ = false;
    bool statusBarHidden_ = false;
    bool isCurrentVCDissmissed_ = false;
    double initTime_ = 0;
    std::recursive_mutex lock_;
};
