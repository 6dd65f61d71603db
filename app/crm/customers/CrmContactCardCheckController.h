#pragma once
#include "crm/customers/CrmContactInfoController.h"

// The card check form ("核对名片信息"): every field read from a business
// card, for correction before the contact is created. "下一步" opens the
// contact editor for the corrected data; the check form itself saves
// nothing.
class CrmContactCardCheckController : public CrmContactInfoController {
public:
    static constexpr const char* kTitle = "核对名片信息";
    static constexpr const char* kNextTitle = "下一步";

    void initTitle() override;
    void initRightButton() override;
    // Opens the editor once; another tap does nothing while it is shown.
    void doNext();
    void viewWillAppear(bool animated) override;

private:
    bool opening_ = false;
};
