#pragma once
#include <memory>
#include <string>

#include "platform/devices/Location.h"
#include "work/detailPage/QZWorkStatusDetailViewController.h"

namespace platform {
class Label;
class View;
}

// One outdoor check-in with its comments: the place, the customer and where
// it was recorded, shown on the map of the vendor that recorded it.
class OutDoorDetailVC : public QZWorkStatusDetailViewController {
public:
    static constexpr const char* kTitle = "外勤详情";
    static constexpr const char* kNoCommentText = "还没有人回复";
    static constexpr const char* kCustomerCaption = "客户：";
    // The name's first line starts after the caption; later lines start
    // under it.
    static constexpr const char* kCustomerIndent = "             ";
    static constexpr double kCustomerWidth = 288;
    // In line with the detail's other rows.
    static constexpr double kCustomerLeft = 14;
    static constexpr double kCustomerRowHeight = 20;

    static std::shared_ptr<OutDoorDetailVC> create(const std::string& signinId);

    void setSigninId(std::string id);
    const std::string& signinId() const { return signinId_; }
    const std::string& outdoorTitle() const { return outdoorTitle_; }
    const std::string& poiTitle() const { return poiTitle_; }
    const std::string& poiAddress() const { return poiAddress_; }
    // Whether the record's coordinate could be read (no map opens otherwise).
    bool hasLocation() const { return hasLocation_; }
    platform::CLLocationCoordinate2D location() const { return { latitude_, longitude_ }; }

    void requestAll() override;
    void onRequestInfo(const Json& detail);
    // Opens the record's place on the map of its vendor; nothing for an
    // unknown vendor or an unreadable coordinate.
    void openLocation();
    // The customer's row: the caption, the name after it (wrapping under
    // it), as tall as the name needs.
    std::shared_ptr<platform::View> customerRow() const { return customerRow_; }
    std::shared_ptr<platform::Label> customerLabel() const { return customerLabel_; }
    void viewDidLoad() override;

protected:
    // The header, then the customer's row; the record's title is the
    // customer, so it is not shown again as a headline.
    void loadDetailHeader() override;
    OutDoorDetailVC();

private:
    std::shared_ptr<OutDoorDetailVC> outdoorSelf();
    void updateCustomerRow();

    std::string signinId_;
    std::string outdoorTitle_;
    bool hasLocation_ = false;
    std::shared_ptr<platform::View> customerRow_;
    std::shared_ptr<platform::Label> customerCaption_;
    std::shared_ptr<platform::Label> customerLabel_;
};
