#pragma once
#include <memory>
#include <optional>
#include <string>

#include "baseViewController/QZViewController.h"

namespace platform {
class ImageView;
class Label;
class ScrollView;
class View;
}
class MLSCircleRemoteImageButton;
class MZEmojiLabel;
class QZAudioPlayerController;
class TreasureItem;

// "收藏详情": a favourite of a chat item shown on its own page, the author
// and the save time on top and the kind's content below in a scrolling
// container. Subclasses fill the container. Main thread.
class TreasureDetailViewController : public QZViewController {
public:
    static constexpr const char* kTitle = "收藏详情";
    static constexpr double kHeaderHeight = 70;

    TreasureDetailViewController();

    void setTreasure(std::shared_ptr<TreasureItem> item) { treasure_ = std::move(item); }
    const std::shared_ptr<TreasureItem>& treasure() const { return treasure_; }

    void updateHeaderViewWithTreasure(const std::shared_ptr<TreasureItem>& item);
    virtual void updateDetailContainerWithTreasure(const std::shared_ptr<TreasureItem>&) { }
    // A height of 0 or more fixes the container's height; anything else
    // (negative, not a number) lets the content decide.
    void setDetailContainerContentHeight(double height);
    std::optional<double> detailContainerContentHeight() const { return fixedHeight_; }

    const std::shared_ptr<MLSCircleRemoteImageButton>& userIconView() const { return userIconView_; }
    const std::shared_ptr<platform::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<platform::Label>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<platform::View>& detailContainerView() const { return detailContainerView_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

protected:
    // The content's own height when none is fixed.
    virtual double naturalContentHeight() const { return 0; }

private:
    std::shared_ptr<TreasureItem> treasure_;
    std::optional<double> fixedHeight_;
    std::shared_ptr<MLSCircleRemoteImageButton> userIconView_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> dateLabel_;
    std::shared_ptr<platform::ScrollView> scrollView_;
    std::shared_ptr<platform::View> detailContainerView_;
};

// A saved text keeps what made it useful in the chat: its links open in
// the browser, its phone numbers dial, its e-mail addresses write, and an
// @mention opens the colleague named.
class TreasureDetailViewController_text : public TreasureDetailViewController {
public:
    TreasureDetailViewController_text();
    const std::shared_ptr<MZEmojiLabel>& textLabel() const { return textLabel_; }
    void viewDidLoad() override;
    void updateDetailContainerWithTreasure(const std::shared_ptr<TreasureItem>& item) override;
    double updateTextHeight(const platform::Label& label) const;
    void mzEmojiLabelDidSelectLink(MZEmojiLabel& label, const std::string& link, EmojiLabelLinkKind kind) override;

protected:
    double naturalContentHeight() const override;

private:
    std::shared_ptr<MZEmojiLabel> textLabel_;
};

class TreasureDetailViewController_image : public TreasureDetailViewController {
public:
    TreasureDetailViewController_image();
    const std::shared_ptr<platform::ImageView>& imageView() const { return imageView_; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void updateDetailContainerWithTreasure(const std::shared_ptr<TreasureItem>& item) override;
    void imageViewTapped();
    // The picture's height at the view's width; not a number without one.
    static double updateImageViewHeight(const platform::ImageView& view);

private:
    std::shared_ptr<platform::ImageView> imageView_;
};

class TreasureDetailViewController_audio : public TreasureDetailViewController {
public:
    TreasureDetailViewController_audio();
    const std::shared_ptr<QZAudioPlayerController>& audioPlayerController() const { return audioPlayerController_; }
    void viewDidLoad() override;
    void updateDetailContainerWithTreasure(const std::shared_ptr<TreasureItem>& item) override;

private:
    std::shared_ptr<QZAudioPlayerController> audioPlayerController_;
};
