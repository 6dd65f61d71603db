#pragma once
#include <cstdint>
#include <string>

#include "platform/foundation/Json.h"

// One recorded usage event: a usage code and the moment it happened, kept as
// the JSON text {"t": milliseconds since 1970, "a": code} that is stored and
// uploaded. A plain value.
class AmbushPointModel {
public:
    AmbushPointModel() = default;
    // A new event of the code at the date (seconds since 1970), stamped with
    // the signed-in user and organisation.
    static AmbushPointModel initWithLogTime(double timeSeconds, const std::string& code);
    // A stored event from its entry or table row: "log" is the event's text,
    // "t" and "a" are read back from it. Anything else gives empty fields.
    static AmbushPointModel initWithDictionary(const Json& dict);

    const std::string& log() const { return log_; }
    double l_time() const { return l_time_; }
    const std::string& l_type() const { return l_type_; }
    // When this object was made (seconds since 1970).
    double createTime() const { return createTime_; }
    const std::string& userId() const { return userId_; }
    const std::string& companyId() const { return companyId_; }
    std::int64_t t() const { return t_; }
    const std::string& a() const { return a_; }

private:
    void stampNow();

    std::string log_;
    double l_time_ = 0;
    std::string l_type_;
    double createTime_ = 0;
    std::string userId_;
    std::string companyId_;
    std::int64_t t_ = 0;
    std::string a_;
};
