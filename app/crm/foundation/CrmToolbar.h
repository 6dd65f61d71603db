#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crm/foundation/forms/GNForm.h"
#include "crm/foundation/views/CrmSearchToolbar.h"
#include "platform/ui/View.h"

class CrmImageRightButton;
class CrmToolbar;
class CrmToolbarBaseItem;

// The owner of a chart toolbar: told after every change, and the holder of
// values whose field names no model.
class CrmToolbarDelegate {
public:
    virtual ~CrmToolbarDelegate() = default;
    virtual void toolbarValueDidChanged(CrmToolbar&) { }
    // The owner's own value of that name (fields without a model); nothing
    // when it has none.
    virtual GNValue toolbarValueForKey(const std::string&) const { return {}; }
    virtual bool setToolbarValueForKey(const std::string&, const GNValue&) { return false; }
};

// Where one filter's value lives and how it is shown: a key (or a map of
// sub-keys to keys, for a compound value) on a model, or on the toolbar's
// delegate when there is no model.
class CrmToolbarField {
public:
    // "key": a text or a dictionary of texts; "type"; the model is given
    // apart (a field dictionary holds no objects of ours).
    static std::shared_ptr<CrmToolbarField> initWithDictionary(const GNFieldDict& dict, std::weak_ptr<GNForm> model = {});

    const GNValue& key() const { return key_; }
    void setKey(GNValue key) { key_ = std::move(key); }
    std::shared_ptr<GNForm> model() const { return model_.lock(); }
    void setModel(std::weak_ptr<GNForm> model) { model_ = std::move(model); }
    const std::string& type() const { return type_; }
    void setType(std::string type) { type_ = std::move(type); }
    const std::function<GNValue(const GNValue&)>& valueTransformer() const { return valueTransformer_; }
    void setValueTransformer(std::function<GNValue(const GNValue&)> t) { valueTransformer_ = std::move(t); }
    std::shared_ptr<CrmToolbar> toolbar() const { return toolbar_.lock(); }
    void setToolbar(std::weak_ptr<CrmToolbar> toolbar) { toolbar_ = std::move(toolbar); }

    GNValue value() const;
    // Writes the value, then the toolbar reloads (titles, delegate told).
    void setValue(const GNValue& value);
    GNValue valueForSingleKey(const std::string& key) const;
    void setValueForSingleKey(const GNValue& value, const std::string& key);
    std::string valueDescription() const;

private:
    GNValue key_;
    std::weak_ptr<GNForm> model_;
    std::string type_;
    std::function<GNValue(const GNValue&)> valueTransformer_;
    std::weak_ptr<CrmToolbar> toolbar_;
};

// One filter's way of changing its value.
class CrmToolbarBaseItem : public std::enable_shared_from_this<CrmToolbarBaseItem> {
public:
    virtual ~CrmToolbarBaseItem();
    const std::shared_ptr<CrmToolbarField>& field() const { return field_; }
    // Keeps the field; an item with a text of its own shows it.
    void setField(std::shared_ptr<CrmToolbarField> field);
    std::shared_ptr<CrmToolbar> toolbar() const { return toolbar_.lock(); }
    void setToolbar(std::weak_ptr<CrmToolbar> toolbar) { toolbar_ = std::move(toolbar); }
    std::shared_ptr<CrmImageRightButton> button() const { return button_.lock(); }
    // Keeps the button weakly, then runs setup.
    void setButton(const std::shared_ptr<CrmImageRightButton>& button);
    virtual void setup() { }
    // The text the button shows; nothing leaves it to the value.
    virtual std::optional<std::string> valueDescrition() { return std::nullopt; }

private:
    std::shared_ptr<CrmToolbarField> field_;
    std::weak_ptr<CrmToolbar> toolbar_;
    std::weak_ptr<CrmImageRightButton> button_;
};

// A year (or a year and month) from this year + 30 down to 2000, picked in
// a drop-down below the toolbar.
class CrmToolbarItemDateYear : public CrmToolbarBaseItem, public CrmSearchToolbarDelegate {
public:
    static constexpr int kFirstYear = 2000;
    static constexpr int kYearsAhead = 30;
    ~CrmToolbarItemDateYear() override;
    void setup() override;
    void didSelectRow(const CrmSearchToolbarSelection& selectedIndex) override;
    std::shared_ptr<CrmSearchToolbar> dropDown() const { return dropDown_.lock(); }
    // The year shown at a row of the drop-down, and back.
    static int yearAtRow(int row, int currentYear) { return currentYear + kYearsAhead - row; }
    static int rowOfYear(int year, int currentYear) { return currentYear + kYearsAhead - year; }
    static int currentYear();

protected:
    virtual bool withMonths() const { return false; }
    virtual std::array<int, 2> selectionOfValue();
    virtual void chose(int year, int monthIndex);

private:
    void removeDropDown();
    // Held by the host view it lies in (it holds this toolbar as its
    // header, so a strong hold here would keep both alive for good).
    std::weak_ptr<CrmSearchToolbar> dropDown_;
};

class CrmToolbarItemDateYearAndMonth : public CrmToolbarItemDateYear {
public:
    std::int64_t year() const;
    std::int64_t month() const;
    void setValueWithYear(std::int64_t year, std::int64_t month);
    std::optional<std::string> valueDescrition() override;

protected:
    bool withMonths() const override { return true; }
    std::array<int, 2> selectionOfValue() override;
    void chose(int year, int monthIndex) override;
};

// Departments or people, picked in the directory.
class CrmToolbarItemUsers : public CrmToolbarBaseItem {
public:
    static constexpr const char* kPickerTitle = "选择部门或人员";
    GNValue::List users() const;
    void setUsers(GNValue::List users);
    void setup() override;
    std::optional<std::string> valueDescrition() override;
    void userButtonTapped();
};

// A truth value toggled by a tap: the ranking order or the pie's figures.
class CrmToolbarItemRankingOrder : public CrmToolbarBaseItem {
public:
    static constexpr const char* kAscending = "排名从低到高";
    static constexpr const char* kDescending = "排名从高到低";
    void setup() override;
    std::optional<std::string> valueDescrition() override;
    void buttonTapped();
};

class CrmToolbarItemPieType : public CrmToolbarItemRankingOrder {
public:
    static constexpr const char* kValues = "数值";
    static constexpr const char* kPercentages = "百分比";
    std::optional<std::string> valueDescrition() override;
};

// The strip of filter buttons above the CRM charts and rankings: one
// button per field (a year, a year and month, people, a ranking order, a
// pie type), titled with the field's value; the delegate hears every change.
class CrmToolbar : public platform::View {
public:
    static std::shared_ptr<CrmToolbar> create(platform::Rect frame = {});
    explicit CrmToolbar(platform::Rect frame = {});

    // One field per dictionary, with its model (nothing: the delegate holds
    // the value). The buttons are rebuilt on the next turn of the loop.
    struct FieldDefinition {
        GNFieldDict dict;
        std::weak_ptr<GNForm> model;
    };
    void setFields(const std::vector<FieldDefinition>& fields);
    void reloadData();
    std::shared_ptr<CrmToolbarBaseItem> itemForField(const std::shared_ptr<CrmToolbarField>& field);
    std::shared_ptr<CrmImageRightButton> buttonForItem(const CrmToolbarBaseItem& item);
    void initButtons();

    const std::vector<std::shared_ptr<CrmToolbarBaseItem>>& items() const { return items_; }
    const std::vector<std::shared_ptr<CrmImageRightButton>>& buttons() const { return buttons_; }
    std::shared_ptr<CrmToolbarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CrmToolbarDelegate> delegate) { delegate_ = std::move(delegate); }

    void layoutSubviews() override;

private:
    std::vector<std::shared_ptr<CrmToolbarBaseItem>> items_;
    std::vector<std::shared_ptr<CrmImageRightButton>> buttons_;
    std::weak_ptr<CrmToolbarDelegate> delegate_;
};
