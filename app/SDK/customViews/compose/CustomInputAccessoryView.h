#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform {
class Button;
class Control;
class Image;
class ImageView;
}

// The buttons a compose bar offers, as bits.
enum ComposeToolbarMode : std::int64_t {
    kComposeToolbarPhoto = 1,
    kComposeToolbarFile = 2,
    kComposeToolbarAt = 4,
    kComposeToolbarCrm = 8,
    kComposeToolbarVote = 16,
    kComposeToolbarReceipt = 32,
};

// What the host screen does on the bar's taps; every operation is optional.
class CustomInputAccessoryViewDelegate {
public:
    virtual ~CustomInputAccessoryViewDelegate() = default;
    virtual void addImage() { }
    virtual void SelectFile() { }
    virtual void atMember() { }
    virtual void ConnectCRMCustom() { }
    virtual void addVote() { }
    virtual void receiptButtonClick(bool /*receipt*/) { }
};

// The thin bar compose screens put above the keyboard: the tool buttons on a
// rounded panel at the left, always in the order picture, file, mention,
// customer, vote, and the read-receipt switch "回执" at the right. It only
// reports taps and keeps the switch's state.
class CustomInputAccessoryView : public platform::View {
public:
    static constexpr int kReceiptContainerTag = 4444;
    static constexpr int kReceiptTag = 5;

    explicit CustomInputAccessoryView(platform::Rect frame = {});
    static std::shared_ptr<CustomInputAccessoryView> customInputAccessoryViewWithMode(
        std::int64_t mode, const std::shared_ptr<CustomInputAccessoryViewDelegate>& delegate);

    std::int64_t customIAVMode() const { return customIAVMode_; }
    // Rebuilds the controls; the receipt switch starts off.
    void setCustomIAVMode(std::int64_t mode);
    bool receipt() const { return receipt_; }
    // Shows the state without telling the delegate (a restored draft).
    void setReceipt(bool receipt);
    std::shared_ptr<CustomInputAccessoryViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CustomInputAccessoryViewDelegate> delegate) { delegate_ = std::move(delegate); }

    std::shared_ptr<platform::Button> addButton(const std::shared_ptr<platform::Image>& image, int tag,
                                                const std::shared_ptr<platform::View>& parentView);
    void buttonOnClick(platform::Control& button);

    std::shared_ptr<platform::View> btnBackgroundView() const { return btnBackgroundView_.lock(); }
    std::shared_ptr<platform::View> receiptBackgroundView() const { return receiptBackgroundView_.lock(); }
    std::shared_ptr<platform::Button> addImageBtn() const { return addImageBtn_.lock(); }
    std::shared_ptr<platform::Button> selectFileBtn() const { return selectFileBtn_.lock(); }
    std::shared_ptr<platform::Button> atBtn() const { return atBtn_.lock(); }
    std::shared_ptr<platform::Button> connectCrmBtn() const { return connectCrmBtn_.lock(); }
    std::shared_ptr<platform::Button> voteBtn() const { return voteBtn_.lock(); }
    std::shared_ptr<platform::Button> receiptBtn() const { return receiptBtn_.lock(); }
    std::shared_ptr<platform::ImageView> receiptCheckImage() const { return receiptCheckImage_.lock(); }
    const std::vector<std::shared_ptr<platform::Button>>& btns() const { return btns_; }

    void layoutSubviews() override;

private:
    void showReceiptCheck();

    bool receipt_ = false;
    std::weak_ptr<CustomInputAccessoryViewDelegate> delegate_;
    std::int64_t customIAVMode_ = 0;
    std::weak_ptr<platform::View> receiptBackgroundView_;
    std::weak_ptr<platform::View> btnBackgroundView_;
    std::weak_ptr<platform::Button> addImageBtn_;
    std::weak_ptr<platform::Button> selectFileBtn_;
    std::weak_ptr<platform::Button> atBtn_;
    std::weak_ptr<platform::Button> connectCrmBtn_;
    std::weak_ptr<platform::Button> voteBtn_;
    std::weak_ptr<platform::Button> receiptBtn_;
    std::weak_ptr<platform::ImageView> receiptCheckImage_;
    std::vector<std::shared_ptr<platform::Button>> btns_;
};
