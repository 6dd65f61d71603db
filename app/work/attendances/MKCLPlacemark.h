/*
 * Takes the address parts and position out of a platform placemark and offers them read-only under
 * the app's own field names.
 */
#pragma once
#include <string>

#include "platform/devices/CLGeocoder.h"

// A plain copy of a reverse-geocoded placemark.
class MKCLPlacemark {
public:
    MKCLPlacemark() = default;
    // The street (thoroughfare) becomes the address, and administrativeArea, locality and
    // subLocality become province, city and district. Being explicit, it keeps a placemark from
    // turning into this type unnoticed.
    explicit MKCLPlacemark(const platform::CLPlacemark& placemark)
        : address_(placemark.thoroughfare), name_(placemark.name), location_(placemark.location),
          province_(placemark.administrativeArea), city_(placemark.locality), district_(placemark.subLocality) { }

    // address_, name_ and location_ as the product names them.
    const std::string& address() const { return address_; }
    // This and the other getters return references into the object, which end with it.
    const std::string& name() const { return name_; }
    const platform::CLLocation& location() const { return location_; }
    const std::string& province() const { return province_; }
    const std::string& city() const { return city_; }
    const std::string& district() const { return district_; }

private:
    std::string address_;
    std::string name_;
    platform::CLLocation location_;
    std::string province_;
    std::string city_;
    std::string district_;
};
