#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "work/QZComposeBaseViewController.h"
#include "work/attendances/MapCommonPOI.h"

namespace platform {
class Button;
class Label;
} // namespace platform

// The outdoor check-in composer: the place chosen in the picker, a customer
// name (sent as the record's title), text, photos, files, receivers and the
// receipt, posted to "outdoor". A place older than 15 minutes is not sent:
// the user is asked to choose it again. The organisation may want photos
// from the camera only.
class QZComposeAttendancesViewController : public QZComposeBaseViewController {
public:
    static constexpr const char* kTitle = "外勤";
    static constexpr double kFreshnessSeconds = 900;
    static constexpr const char* kStaleMessage =
        "你在当前页面停留太久，地理位置可能发生变更，请重新选择地理位置";
    static constexpr const char* kNoReportToMessage = "请选择汇报对象";
    static constexpr const char* kNoTitleMessage = "请填写标题";
    static constexpr const char* kReceiptTip = "选中“回执”，查看接收人是否已读";
    static constexpr const char* kReceiptTipKey = "showReplyInput";
    static constexpr double kReceiptTipDelay = 0.225;

    static std::shared_ptr<QZComposeAttendancesViewController> create(MapCommonPOI mapPOI);
    ~QZComposeAttendancesViewController() override;

    const MapCommonPOI& mapPOI() const { return mapPOI_; }
    bool isPlaceFresh() const { return antiCheatingTimer_ != 0; }
    // Photos only from the camera (the organisation's outdoor setting).
    bool requiresCameraPhotos() const { return accessToAlbum_; }
    void setReportTo(ContactList people);
    std::shared_ptr<platform::TextField> customerNameTextField() const { return titleTextLabel(); }
    std::shared_ptr<platform::Label> poiTitleLabel() const { return poiTitleLabel_; }

    // --- Hooks ---
    std::optional<std::string> checkContent() override;
    std::optional<std::string> getPostApi() override { return std::string("outdoor"); }
    void buildSpecificJson(Json& body) override;
    Json extraFileMetaForMetaImage(const QRBMetaImage& image) override;
    void layoutReviewer() override;

    // --- Actions ---
    // Sends while the place is fresh; otherwise offers to choose it again.
    void tapOutdoorSend();
    void getNewMapLocation();
    void updateContent();
    void resetAntiCheatingTimer();
    // A new place from the picker: shown, and fresh for another 15 minutes.
    void takeNewPlace(const MapCommonPOI& place);

    void viewDidLoad() override;
    // The toolbar is placed again; a moment later, the receipt switch's
    // one-time tip.
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    explicit QZComposeAttendancesViewController(MapCommonPOI mapPOI);

private:
    std::shared_ptr<QZComposeAttendancesViewController> outdoorSelf();
    void requestOutdoorConfig();

    MapCommonPOI mapPOI_;
    platform::RunLoop::TimerId antiCheatingTimer_ = 0;
    // The receipt tip may still show: cleared as the screen leaves, so that
    // the delayed tip never lands over another screen.
    bool isShowPoptip_ = false;
    std::shared_ptr<platform::Button> poiRow_;
    std::shared_ptr<platform::Label> poiTitleLabel_;
};
