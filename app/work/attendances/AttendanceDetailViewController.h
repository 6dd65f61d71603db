#pragma once
#include <memory>
#include <string>

#include "platform/devices/Location.h"
#include "work/detailPage/QZWorkStatusDetailViewController.h"

// One location sign-in with its comments: the place it was made at, opened
// on the map of the vendor that recorded it.
class AttendanceDetailViewController : public QZWorkStatusDetailViewController {
public:
    static constexpr const char* kTitle = "签到详情";
    static constexpr const char* kRecordApi = "attendances";

    static std::shared_ptr<AttendanceDetailViewController> create(const std::string& signinId);

    void setSigninId(std::string id);
    const std::string& signinId() const { return signinId_; }
    const std::string& poiTitle() const { return poiTitle_; }
    const std::string& poiAddress() const { return poiAddress_; }
    // Whether the record's coordinate could be read (no map opens otherwise).
    bool hasLocation() const { return hasLocation_; }
    platform::CLLocationCoordinate2D location() const { return { latitude_, longitude_ }; }

    void viewDidLoad() override;
    void requestAll() override;
    void requestSigninInfo();
    void requestComments() override;
    void onRequestInfo(const Json& detail);
    // The service names no path that deletes a sign-in: the screen offers
    // no deletion rather than send one to another kind's path.
    bool needDelete() const override { return false; }

protected:
    AttendanceDetailViewController();

private:
    std::shared_ptr<AttendanceDetailViewController> signinSelf();

    std::string signinId_;
    bool hasLocation_ = false;
};
