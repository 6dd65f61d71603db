#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "SDK/NetClient/QRBModel.h"
#include "work/attendances/QRBKaoqinLocation.h"

// One working day of the punch clock as "interval/now" describes it: the
// punch-in window (startBegin..startEnd, containing the start of work), the
// punch-out window (stopBegin..stopEnd, split by the end of work), whether
// the user has punched, whether phone punching is allowed, and the place.
// Dates are whole seconds since 1970; absent when the service gave none.
class QRBKaoqinCheckin : public QRBModel {
public:
    using Date = std::optional<double>;

    // Nothing for anything but a non-empty dictionary.
    static std::shared_ptr<QRBKaoqinCheckin> fromDict(const Json& dict) { return QRBModel::fromDict<QRBKaoqinCheckin>(dict); }

    void setSerializedDictionary(const Json& dict) override;
    Json serializedDictionary() const override { return debugRequestData(); }

    bool startChecked() const { return startChecked_; }
    bool stopChecked() const { return stopChecked_; }
    bool allowPhone() const { return allowPhone_; }
    Date startBeginDate() const { return startBeginDate_; }
    Date startDate() const { return startDate_; }
    Date startEndDate() const { return startEndDate_; }
    Date stopBeginDate() const { return stopBeginDate_; }
    Date stopDate() const { return stopDate_; }
    Date stopEndDate() const { return stopEndDate_; }
    Date startCheckinDate() const { return startCheckinDate_; }
    Date stopCheckinDate() const { return stopCheckinDate_; }
    // The day's place (its values kNotGiven where the service gave none).
    std::shared_ptr<QRBKaoqinLocation> location() const { return location_; }
    // 1 for "admin", else 0.
    unsigned role() const { return role_; }

    // Values are shared by copies except the place, which each copy owns.
    std::shared_ptr<QRBKaoqinCheckin> copy() const;

    // "admin" -> 1; anything else (other case, empty, missing) -> 0.
    static unsigned roleFromDict(const Json& dict);

private:
    bool startChecked_ = false;
    bool stopChecked_ = false;
    bool allowPhone_ = true;
    Date startBeginDate_;
    Date startDate_;
    Date startEndDate_;
    Date stopBeginDate_;
    Date stopDate_;
    Date stopEndDate_;
    Date startCheckinDate_;
    Date stopCheckinDate_;
    std::shared_ptr<QRBKaoqinLocation> location_;
    unsigned role_ = 0;
};
