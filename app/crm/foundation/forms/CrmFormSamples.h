#pragma once
#include <memory>
#include <string>

#include "crm/foundation/forms/CrmBaseInfoController.h"

class CrmCustomer;
class CrmToolbar;
namespace platform {
class Label;
}

// The developer page's form samples: a form with a row of every cell kind,
// and the demo customer's form in each style on a small editor that saves
// through the customer requests.

// A field dictionary written inline: {"key": ..., "title": ...}.
struct CrmFormSampleRow {
    CrmFormSampleRow(std::initializer_list<std::pair<const char*, GNValue>> entries);
    operator GNValue() const { return value; }  // NOLINT: a row is a field dictionary
    GNValue value;
};
// A list of texts (a row's options).
GNValue crmSampleTexts(std::initializer_list<const char*> items);

// A model whose rows are kept by key: one row of every cell kind.
class CrmFormSampleModel : public GNForm {
public:
    explicit CrmFormSampleModel(std::int64_t style = 0) : style_(style) {}
    const GNFieldTable& fieldTable() const override;
    std::int64_t formStyle() const override { return style_; }
    std::optional<GNValue::List> fields() const override;
    GNValue valueForUndefinedKey(const std::string& key) const override;
    void setValueForUndefinedKey(const std::string& key, const GNValue& value) override;
    bool readsUndefinedKeys() const override { return true; }
    bool writesUndefinedKeys() const override { return true; }

private:
    std::int64_t style_ = 0;
    GNValue::Dictionary values_;
};

// An editor of the sample form whose save only says what it would send.
class CrmFormSampleController : public CrmBaseInfoController {
public:
    CrmFormSampleController();
    std::shared_ptr<GNForm> form() override { return model_; }
    void didSaveForm() override;
    void viewDidLoad() override;

private:
    std::shared_ptr<CrmFormSampleModel> model_;
};

// The customer editor of the developer page: the given customer in the
// style its record has, saved with "customer/create" or
// "customer/%@/update".
class CrmCustomerFormDemoController : public CrmBaseInfoController {
public:
    explicit CrmCustomerFormDemoController(std::shared_ptr<CrmCustomer> customer);
    std::shared_ptr<GNForm> form() override;
    void didSaveForm() override;
    void viewDidLoad() override;
    const std::shared_ptr<CrmCustomer>& customer() const { return customer_; }
    // Shows another customer (a loaded one) in place of the current.
    void setCustomer(std::shared_ptr<CrmCustomer> customer);

    // The developer page's choices: "新建", "编辑" and "查看" open the
    // demo customer (loaded from the server) in styles 0, 1 and 2.
    static std::shared_ptr<CrmCustomerFormDemoController> openForDemoCustomer(const std::string& choice);

private:
    std::shared_ptr<CrmCustomer> customer_;
};

// The chart filter toolbar over a demo model: a year, a year and month,
// people, a ranking order and a pie type, with the values below it.
class CrmToolbarSampleController : public QZViewController {
public:
    CrmToolbarSampleController();
    void viewDidLoad() override;
    void showValues();
    const std::shared_ptr<CrmToolbar>& toolbar() const { return toolbar_; }

private:
    class Owner;
    std::shared_ptr<CrmFormSampleModel> model_;
    std::shared_ptr<Owner> owner_;
    std::shared_ptr<CrmToolbar> toolbar_;
    std::shared_ptr<platform::Label> values_;
};

constexpr const char* kCrmToolbarSampleScreen = "CrmToolbarSampleController";
constexpr const char* kCrmFormSampleScreen = "CrmFormSampleController";
constexpr const char* kCrmCustomerFormDemoScreen = "CrmCustomerFormDemoController";
// The demo world's customer with custom fields of every type.
constexpr std::int64_t kCrmDemoFormCustomerId = 7001;

// Registers the two screens for the developer page (argument: the choice).
void registerCrmFormSampleScreens();
