#pragma once
#include "crm/foundation/views/CrmSearchToolbar.h"

// Told the sort field (2 update time, 3 name, 1 creation time) and the
// direction (2 descending, 1 ascending) of each tap.
class CrmOrderToolbarDelegate {
public:
    virtual ~CrmOrderToolbarDelegate() = default;
    virtual void didSelectButton(int /*tag*/, int /*orderBy*/) { }
};

// The sort bar of the CRM lists: each tap picks a sort field and flips its
// direction. It has no panel and no mask.
class CrmOrderToolbar : public CrmSearchToolbar {
public:
    static std::shared_ptr<CrmOrderToolbar> create(const std::shared_ptr<platform::View>& host,
        std::vector<CrmSearchToolbarItem> items, std::weak_ptr<CrmOrderToolbarDelegate> target);

    void buttonTapped(platform::Button& button) override;
    void updateButton() override;
    void updateButton(platform::Button& button, bool descending);

    std::shared_ptr<CrmOrderToolbarDelegate> orderDelegate() const { return orderDelegate_.lock(); }
    void setOrderDelegate(std::weak_ptr<CrmOrderToolbarDelegate> delegate) { orderDelegate_ = std::move(delegate); }
    bool updateDateOrder() const { return updateDateOrder_; }
    bool fullNameOrder() const { return fullNameOrder_; }
    bool createDateOrder() const { return createDateOrder_; }

protected:
    void layoutUI(const std::shared_ptr<platform::View>& host) override;
    void addHeaderBar(const std::shared_ptr<platform::View>& host) override;
    void addToolbarButton() override;
    void addMiddleLine() override;

private:
    bool* flagFor(int tag);
    void markButtons(bool descending);

    std::weak_ptr<CrmOrderToolbarDelegate> orderDelegate_;
    bool updateDateOrder_ = true;
    bool fullNameOrder_ = false;
    bool createDateOrder_ = true;
};
