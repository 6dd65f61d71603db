#pragma once
#include <memory>
#include <string_view>

#include "crm/customers/CrmContactForCheck.h"

namespace platform {
class Image;
}

// Reads the vCard text a card recognition gives back (CamCard or the web
// recogniser) into the record the card check form shows. Only the lines the
// recognisers write are read, by their exact beginnings ("FN;", "TEL;",
// "X-IS-SNS", ...); everything else is passed over. An address line gives
// its postal code to 邮编 and its other parts, run together, to the
// address. The text comes from
// outside the app: any bytes give a record, fields cut to their rows' limits.
class CrmVCardReader {
public:
    static std::shared_ptr<CrmContactForCheck> contactFromVCard(std::string_view text,
        std::shared_ptr<platform::Image> cardImage);
};
