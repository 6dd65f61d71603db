#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "crm/customers/CrmContactBaseController.h"

namespace platform {
class Button;
}

// Receives the contacts the chooser's user picked, by contact id.
class CrmChooseContactDelegate {
public:
    virtual ~CrmChooseContactDelegate() = default;
    virtual void chooseContactEnding(const std::map<std::int64_t, std::shared_ptr<CrmContact>>& selected) = 0;
};

// Picks several of the user's contacts that are linked to no customer, so
// that a customer can take them: check boxes on the rows, a choice that
// holds across the plain list and the search results, and an OK bar along
// the bottom of the window ("确定(n)") that hands the choice to the
// delegate and closes the chooser.
class CrmChooseContactController : public CrmContactBaseController {
public:
    static constexpr double kBarHeight = 54;
    static constexpr const char* kOkFormat = "确定(%lu)";
    static constexpr const char* kBlankTitle = "暂无联系人";
    static constexpr const char* kBlankText = "没有未关联客户的联系人了，\n快去新增一个吧~";

    // A chooser; it always lists the contacts linked to no customer.
    static std::shared_ptr<CrmChooseContactController> controllerWithIsAdd(bool isAdd);

    std::shared_ptr<CrmChooseContactDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CrmChooseContactDelegate> d) { delegate_ = std::move(d); }
    const std::map<std::int64_t, std::shared_ptr<CrmContact>>& selectedContacts() const { return selectedContacts_; }
    const std::shared_ptr<platform::View>& okBar() const { return okBar_; }
    const std::shared_ptr<platform::Button>& okButton() const { return okButton_; }
    // The OK button: the chooser closes and the delegate gets the choice.
    void finish();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void afterLoadSuccess() override;

    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
    void didDeselectRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 1e-15; }
    std::shared_ptr<platform::View> viewForFooter(platform::TableView&, int) override;

private:
    void buildOkBar();
    void showOkBar(bool shown);
    void updateOkTitle();
    bool isEmpty() const;

    std::weak_ptr<CrmChooseContactDelegate> delegate_;
    std::map<std::int64_t, std::shared_ptr<CrmContact>> selectedContacts_;
    std::shared_ptr<platform::View> okBar_;
    std::shared_ptr<platform::Button> okButton_;
    bool listAnswered_ = false;
};
