#pragma once
#include <memory>
#include <string>

#include "platform/devices/Location.h"
#include "work/detailPage/QZWorkStatusDetailViewController.h"

// One outdoor check-in with its comments: the place, the customer and where
// it was recorded, shown on the map of the vendor that recorded it.
class OutDoorDetailVC : public QZWorkStatusDetailViewController {
public:
    static constexpr const char* kTitle = "外勤详情";
    static constexpr const char* kNoCommentText = "还没有人回复";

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
    void viewDidLoad() override;

protected:
    OutDoorDetailVC();

private:
    std::shared_ptr<OutDoorDetailVC> outdoorSelf();

    std::string signinId_;
    std::string outdoorTitle_;
    bool hasLocation_ = false;
};
