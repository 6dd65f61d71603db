#pragma once
#include <memory>
#include <string>
#include <vector>

#include "crm/foundation/forms/CrmBaseInfoController.h"

class CrmContact;
class CrmCustomer;
class GNFormBaseCell;

// The screen on which a CRM contact is created ("新建联系人"), shown and
// edited ("联系人信息"): the record as a form, the name checked before a
// save, phone rows that always end with one empty row, phones deleted by a
// swipe, and the contact's customer chosen in the customer picker. A
// contact read from a business card also gets the customers named exactly
// like the card's company as suggestions.
class CrmContactInfoController : public CrmBaseInfoController {
public:
    static constexpr const char* kNewTitle = "新建联系人";
    static constexpr const char* kInfoTitle = "联系人信息";
    static constexpr const char* kNameMissing = "请填写联系人姓名";
    static constexpr const char* kSaved = "保存成功";
    static constexpr const char* kSaveFailed = "保存失败";
    static constexpr const char* kRequestFailed = "请求失败";
    static constexpr const char* kContactChanged = "crmContactChanged";
    // The phone rows of section 2 start after department and position.
    static constexpr int kPhoneSection = 2;
    static constexpr int kFirstPhoneRow = 2;

    CrmContactInfoController();

    // The record shown; setting it takes a copy, so the caller's object is
    // never edited.
    const std::shared_ptr<CrmContact>& contact() const { return contact_; }
    void setContact(const std::shared_ptr<CrmContact>& contact);

    // Loads the contact (with an id) or the customers named like the card's
    // company (a card contact).
    void loadContact();
    // Keeps one empty phone row at the end.
    void phoneChanged(const std::shared_ptr<GNFormBaseCell>& cell);
    void chooseCustomer();
    void chooseCustomerEnding(const std::vector<std::shared_ptr<CrmCustomer>>& customers);
    // Removes the phone of a row of section 2 (the row minus two).
    void deletePhoneAtRow(int row);

    void viewDidLoad() override;
    virtual void initTitle();
    std::shared_ptr<GNForm> form() override;
    bool beforeSaveForm() override;
    void didSaveForm() override;

    // --- Swipe to delete a phone ---
    std::optional<bool> formCanEditRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<platform::TableViewCellEditingStyle> formEditingStyleForRow(platform::TableView&, const platform::IndexPath&) override;
    bool formCommitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle, const platform::IndexPath&) override;

protected:
    bool respondsToExtraAction(const std::string& selector) const override;
    void performExtraAction(const std::string& selector, const GNValue& sender) override;
    // Takes the editors (this class and its subclasses) off the top of the
    // navigation stack after a new contact was saved.
    void leaveAfterCreate();
    void searchLikeCustomers();
    std::weak_ptr<CrmContactInfoController> weakInfo();

    std::shared_ptr<CrmContact> contact_;
};
