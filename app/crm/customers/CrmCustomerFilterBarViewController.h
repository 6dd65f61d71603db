#pragma once
#include <map>
#include <memory>
#include <string>

#include "crm/customers/CrmCustomerFilterViewController.h"
#include "crm/customers/CrmCustomerSearchParam.h"
#include "crm/foundation/views/CrmOptionSelectViewController.h"
#include "crm/foundation/views/CrmSearchToolbar.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class ImageView;
}

class CrmCustomerFilterBarDelegate {
public:
    virtual ~CrmCustomerFilterBarDelegate() = default;
    // The query after a change of filter, sort or scope; the receiver keeps
    // its own copy.
    virtual void filterCustomerByParam(const CrmCustomerSearchParam& param) = 0;
};

// The 44-point bar above a customer list: search, the filter drop-down
// (the filter panel) and the sort drop-down (four orders). It owns the query
// that those fill and hands a copy of it to its delegate after each change.
class CrmCustomerFilterBarViewController : public platform::ViewController,
                                           public CrmCustomerFilterDelegate,
                                           public CrmOptionSelectDelegate,
                                           public CrmSearchToolbarDelegate {
public:
    static constexpr double kHeight = 44;
    struct SortOrder {
        const char* option;
        const char* buttonTitle;
        std::int64_t orderType;
        std::int64_t orderDirection;
    };
    // Three blanks stand between a time's name and "倒序".
    static constexpr SortOrder kSortOrders[] = {
        { "客户更新时间   倒序", "更新时间", 2, 2 },
        { "客户录入时间   倒序", "录入时间", 1, 2 },
        { "最后跟进时间   倒序", "跟进时间", 4, 2 },
        { "客户名称", "客户名称", 3, 1 },
    };
    static constexpr int kSortOrderCount = 4;
    static const platform::Color kActiveColor;
    static const platform::Color kInactiveTint;
    static const platform::Color kInactiveTitle;

    // The bar on top of the host's view, the host's child, the host its
    // delegate (when the host is one).
    static std::shared_ptr<CrmCustomerFilterBarViewController> initWithViewController(
        const std::shared_ptr<platform::ViewController>& host);

    CrmCustomerSearchParam& searchParam() { return searchParam_; }
    void setSearchParam(CrmCustomerSearchParam param) { searchParam_ = std::move(param); }
    int filterStyle() const { return filterStyle_; }
    void setFilterStyle(int style) { filterStyle_ = style; }
    std::shared_ptr<CrmCustomerFilterBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CrmCustomerFilterBarDelegate> delegate) { delegate_ = std::move(delegate); }

    // Back to the first order and no filter; the list reloads.
    void reset();
    // The button title of a sort row; empty outside 0 to 3.
    static std::string orderNameForIndex(int row);
    // The order of a sort row into the query; a row outside 0 to 3 leaves
    // it as it is.
    void setOrderParamForIndex(int row);
    // Opens the customer search in the bar's mode.
    void openSearch();

    bool didFilter(const CrmCustomerFilterParam& filter) override;
    void optionSelectViewController(CrmOptionSelectViewController&, const std::vector<std::string>& values,
        const std::vector<std::string>& texts) override;
    void toolbarOpened(CrmSearchToolbar& toolbar, bool open) override;

    std::shared_ptr<platform::Button> searchButton() const { return searchButton_; }
    std::shared_ptr<platform::Button> filterButton() const { return filterButton_; }
    std::shared_ptr<platform::Button> orderButton() const { return orderButton_; }
    std::shared_ptr<platform::ImageView> filterArrow() const { return filterArrow_; }
    std::shared_ptr<platform::ImageView> orderArrow() const { return orderArrow_; }
    std::shared_ptr<CrmSearchToolbar> filterToolbar() const { return filterToolbar_; }
    std::shared_ptr<CrmSearchToolbar> orderToolbar() const { return orderToolbar_; }
    std::shared_ptr<CrmCustomerFilterViewController> filterPanel() const { return filterPanel_; }
    std::shared_ptr<CrmSearchToolbarOptionsViewController> orderList() const { return orderList_; }
    const CrmCustomerFilterParam& lastFilter() const { return lastFilter_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    // Both drop-downs, made once, on the host's view.
    void buildDropDowns();
    void styleButton(platform::Button& button, platform::ImageView& arrow, bool active, bool open);
    void applyParam();
    std::shared_ptr<platform::Button> barButton(const char* title, const char* image, const char* identifier);
    // The button's picture just left of its title.
    void placeIcon(platform::Button& button);

    CrmCustomerSearchParam searchParam_;
    int filterStyle_ = 0;
    std::weak_ptr<CrmCustomerFilterBarDelegate> delegate_;
    CrmCustomerFilterParam lastFilter_;
    std::shared_ptr<platform::Button> searchButton_;
    std::shared_ptr<platform::Button> filterButton_;
    std::shared_ptr<platform::Button> orderButton_;
    std::shared_ptr<platform::ImageView> filterArrow_;
    std::shared_ptr<platform::ImageView> orderArrow_;
    std::shared_ptr<CrmSearchToolbar> filterToolbar_;
    std::shared_ptr<CrmSearchToolbar> orderToolbar_;
    std::shared_ptr<CrmCustomerFilterViewController> filterPanel_;
    std::shared_ptr<CrmSearchToolbarOptionsViewController> orderList_;
    std::map<const platform::Button*, std::shared_ptr<platform::ImageView>> icons_;
};
