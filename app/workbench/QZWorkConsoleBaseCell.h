#pragma once
#include <cstdint>
#include <memory>

#include "platform/ui/TableViewCell.h"

class OASeparatorView;
class QZWorkConsoleBaseCell;

// How a workbench card tells the workbench to show it (its data went from
// none to some), hide it (from some to none) or reload the table (its height
// or rows changed), and that it edits.
class QZWorkConsoleBaseCell_UILayoutProtocol {
public:
    enum Action : unsigned { kShow = 0, kHide = 1, kReload = 2 };
    virtual ~QZWorkConsoleBaseCell_UILayoutProtocol() = default;
    virtual void tableViewCellDidChangeWithAction(QZWorkConsoleBaseCell& cell, unsigned action) = 0;
    virtual void tableViewCellDidEditing(QZWorkConsoleBaseCell& /*cell*/, bool /*editing*/) { }
};

// A card of the workbench: a table row that loads its own data and reports
// through its layout delegate. Cards are made once by the workbench (with
// create<Card>()) and live as long as it. Main thread.
class QZWorkConsoleBaseCell : public platform::TableViewCell {
public:
    template<class Card>
    static std::shared_ptr<Card> create()
    {
        auto card = std::make_shared<Card>();
        static_cast<QZWorkConsoleBaseCell&>(*card).internalInit();
        return card;
    }

    QZWorkConsoleBaseCell();
    ~QZWorkConsoleBaseCell() override;

    // Loads the card's data (force: from the server, without the cache first).
    virtual void reloadData(bool /*force*/) { }
    virtual double cellHeight() { return 0; }
    virtual void refreshUI() { }

    std::shared_ptr<QZWorkConsoleBaseCell_UILayoutProtocol> uiLayoutDelegate() const { return uiLayoutDelegate_.lock(); }
    void setUiLayoutDelegate(std::weak_ptr<QZWorkConsoleBaseCell_UILayoutProtocol> d) { uiLayoutDelegate_ = std::move(d); }
    // The card's share of the workbench tab's badge.
    std::int64_t unreadCount() const { return unreadCount_; }
    void setUnreadCount(std::int64_t v) { unreadCount_ = v; }
    std::shared_ptr<OASeparatorView> shadowLine() const { return shadowLine_; }

    void prepareForReuse() override;
    void layoutSubviews() override;

protected:
    // Set-up once the card is shared (weak references to it work).
    virtual void internalInit();
    // Tells the delegate, when there is one.
    void reportLayout(unsigned action);

private:
    std::weak_ptr<QZWorkConsoleBaseCell_UILayoutProtocol> uiLayoutDelegate_;
    std::int64_t unreadCount_ = 0;
    std::shared_ptr<OASeparatorView> shadowLine_;
};
