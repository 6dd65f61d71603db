#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/foundation/views/CrmOptionSelectViewController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

namespace platform {
class Button;
class Control;
}

class CrmSearchToolbar;

// One entry of a drop-down menu; subItems (even empty) make a second level.
struct CrmSearchToolbarMenuItem {
    std::string itemId;
    std::string itemName;
    std::optional<std::vector<std::shared_ptr<CrmSearchToolbarMenuItem>>> subItems;

    static std::shared_ptr<CrmSearchToolbarMenuItem> make(std::string id, std::string name)
    {
        auto item = std::make_shared<CrmSearchToolbarMenuItem>();
        item->itemId = std::move(id);
        item->itemName = std::move(name);
        return item;
    }
};

// One filter of the toolbar: its header button's title and its menu.
struct CrmSearchToolbarItem {
    std::string key;
    std::string title;
    std::vector<std::shared_ptr<CrmSearchToolbarMenuItem>> menuItems;
};

// [left, right]: the chosen first-level entry and the entry inside it.
using CrmSearchToolbarSelection = std::vector<std::array<int, 2>>;

class CrmSearchToolbarDelegate {
public:
    virtual ~CrmSearchToolbarDelegate() = default;
    virtual void didSelectRow(const CrmSearchToolbarSelection& /*selectedIndex*/) { }
    virtual void toolbarOpened(CrmSearchToolbar& /*toolbar*/, bool /*open*/) { }
};

// A panel of the owner's shown in place of the menus.
class CrmSearchToolbarCustomViewController {
public:
    virtual ~CrmSearchToolbarCustomViewController() = default;
    virtual std::shared_ptr<platform::View> panelView() = 0;
    virtual double contentHeight() = 0;
    virtual void onShowing() = 0;
    virtual void setOnChangeUI(std::function<void()> block) = 0;
    virtual void setOnClose(std::function<void()> block) = 0;
};

// A row of both menu tables.
class CrmSearchToolbarMenuCell : public platform::TableViewCell {
public:
    explicit CrmSearchToolbarMenuCell(std::string reuseIdentifier);
    platform::Color defaultBGColor() const { return defaultBGColor_; }
    void setDefaultBGColor(platform::Color color);
    void setSelected(bool selected, bool animated = false) override;

private:
    platform::Color defaultBGColor_ = platform::Color::whiteColor();
};

// The drop-down filter toolbar of the CRM lists: a header of buttons (its own,
// or a button of the owner's) and a panel that slides down from under it with
// a two-level menu or the owner's own panel, over a dimming mask.
class CrmSearchToolbar : public platform::View,
                         public platform::TableViewDataSource,
                         public platform::TableViewDelegate {
public:
    static constexpr double kHeaderHeight = 44;
    static constexpr double kAnimationDuration = 0.36;
    static constexpr const char* kMenuCellIdentifier = "crmSearchMenuCell";

    // Its own header bar, one button per item.
    static std::shared_ptr<CrmSearchToolbar> create(const std::shared_ptr<platform::View>& host,
        std::vector<CrmSearchToolbarItem> items, std::weak_ptr<CrmSearchToolbarDelegate> target);
    // No header: the owner's button opens and closes the menus.
    static std::shared_ptr<CrmSearchToolbar> createWithButton(const std::shared_ptr<platform::View>& host,
        std::vector<CrmSearchToolbarItem> items, std::weak_ptr<CrmSearchToolbarDelegate> target,
        const std::shared_ptr<platform::Button>& button);
    // The owner's panel, opened and closed by the owner's button.
    static std::shared_ptr<CrmSearchToolbar> createWithViewController(const std::shared_ptr<platform::View>& host,
        const std::shared_ptr<CrmSearchToolbarCustomViewController>& controller, const std::shared_ptr<platform::Button>& button);

    CrmSearchToolbar();

    void openSearchToolbar();
    void closeSearchToolbar() { closeSearchToolbar(true); }
    void closeSearchToolbar(bool animated);
    virtual void buttonTapped(platform::Button& button);
    void maskTapped();
    void updateUI();
    virtual void updateButton();

    int leftTableSelectedIndex() const;
    void setLeftTableSelectedIndex(int index);
    int rightTableSelectedIndex() const;
    void setRightTableSelectedIndex(int index);
    std::shared_ptr<CrmSearchToolbarMenuItem> menuItemSelectedForIndex(int index) const;
    const CrmSearchToolbarItem* toolbarItemSelected() const;
    std::shared_ptr<CrmSearchToolbarMenuItem> menuItemFor(platform::TableView& table, const platform::IndexPath& path) const;
    bool hasRightTable() const;
    void setHeaderView(const std::shared_ptr<platform::View>& header);
    std::shared_ptr<platform::View> headerView() const { return headerView_; }
    void setContentInset(platform::EdgeInsets insets) { headerHeight_ = insets.top; }

    std::shared_ptr<CrmSearchToolbarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CrmSearchToolbarDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::vector<CrmSearchToolbarItem>& toolbarItems() const { return toolbarItems_; }
    const CrmSearchToolbarSelection& selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(CrmSearchToolbarSelection selection) { selectedIndex_ = std::move(selection); }
    bool isOpen() const { return isOpen_; }
    int showingIndex() const { return showingIndex_; }
    int leftTableShowingIndex() const { return leftTableShowingIndex_; }
    double panelHeight() const { return panelHeight_; }
    double headerHeight() const { return headerHeight_; }
    const std::vector<std::shared_ptr<platform::Button>>& headerButtons() const { return buttons_; }
    std::shared_ptr<platform::Control> mask() const { return mask_; }
    std::shared_ptr<platform::TableView> leftTable() const { return leftTable_; }
    std::shared_ptr<platform::TableView> rightTable() const { return rightTable_; }

    // Table data source and delegate of both menus.
    int numberOfRows(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

protected:
    virtual void layoutUI(const std::shared_ptr<platform::View>& host);
    virtual void addHeaderBar(const std::shared_ptr<platform::View>& host);
    virtual void addToolbarButton();
    virtual void addMiddleLine();
    void addMask(const std::shared_ptr<platform::View>& host);
    void setupTableView();
    std::shared_ptr<platform::View> host() const { return host_.lock(); }

    std::weak_ptr<platform::View> host_;
    std::weak_ptr<CrmSearchToolbarDelegate> delegate_;
    std::vector<CrmSearchToolbarItem> toolbarItems_;
    CrmSearchToolbarSelection selectedIndex_;
    int showingIndex_ = -1;
    int leftTableShowingIndex_ = 0;
    bool isOpen_ = false;
    double panelHeight_ = 0;
    double headerHeight_ = kHeaderHeight;
    std::shared_ptr<platform::View> headerView_;
    std::vector<std::shared_ptr<platform::Button>> buttons_;
    std::shared_ptr<platform::Button> outsideButton_;
    std::shared_ptr<CrmSearchToolbarCustomViewController> custom_;
    std::shared_ptr<platform::Control> mask_;
    std::shared_ptr<platform::TableView> leftTable_;
    std::shared_ptr<platform::TableView> rightTable_;

private:
    void wireButton(platform::Button& button);
    const std::shared_ptr<CrmSearchToolbarMenuItem> firstLevelEntry(int index) const;
};

// The single-choice list used as a toolbar panel (a sort order): a tap
// reports the choice at once.
class CrmSearchToolbarOptionsViewController : public CrmOptionSelectViewController,
                                              public CrmSearchToolbarCustomViewController {
public:
    static constexpr double kRowHeight = 47;

    void viewDidLoad() override;
    std::shared_ptr<platform::View> panelView() override { return view(); }
    double contentHeight() override { return kRowHeight * static_cast<double>(options().size()); }
    void onShowing() override
    {
        if (onChangeUI_)
            onChangeUI_();
    }
    void setOnChangeUI(std::function<void()> block) override { onChangeUI_ = std::move(block); }
    void setOnClose(std::function<void()> block) override { onClose_ = std::move(block); }
    const std::function<void()>& onClose() const { return onClose_; }

    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    void willDisplayCell(platform::TableView&, platform::TableViewCell&, const platform::IndexPath&) override;
    void loadView() override;

protected:
    std::shared_ptr<platform::TableViewCell> makeCell() override;

private:
    std::function<void()> onChangeUI_;
    std::function<void()> onClose_;
};

// A row of the options panel: a check mark at the right of the chosen one.
class CrmSearchToolbarOptionsCell : public CrmOptionSelectCell {
public:
    explicit CrmSearchToolbarOptionsCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    void setUp() override;
    void setSelected(bool selected, bool animated = false) override;
};
