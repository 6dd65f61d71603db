#pragma once
#include "platform/ui/TableViewCell.h"

#include <memory>

class ProfileIconListView;
class QRBUserIconCollectionViewDelegator;
namespace platform {
class CollectionView;
}

// The row of a read-receipt list: it only carries its outlets, an avatar
// grid and a user-icon collection with its delegator; the owning screen
// fills and sizes them. Its interface file ("ReceiptIconListTableViewCell")
// puts the grid and the collection in the content view. Main thread only.
class ReceiptIconListTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterfaceName = "ReceiptIconListTableViewCell";

    // Registers the cell's interface file (once).
    static void registerInterface();
    using platform::TableViewCell::TableViewCell;

    std::shared_ptr<ProfileIconListView> listView() const { return listView_.lock(); }
    void setListView(const std::shared_ptr<ProfileIconListView>& view) { listView_ = view; }
    std::shared_ptr<QRBUserIconCollectionViewDelegator> userIconDelegator() const { return userIconDelegator_.lock(); }
    void setUserIconDelegator(const std::shared_ptr<QRBUserIconCollectionViewDelegator>& delegator) { userIconDelegator_ = delegator; }
    std::shared_ptr<platform::CollectionView> userIconCollectionView() const { return userIconCollectionView_.lock(); }
    void setUserIconCollectionView(const std::shared_ptr<platform::CollectionView>& view) { userIconCollectionView_ = view; }

private:
    std::weak_ptr<ProfileIconListView> listView_;
    std::weak_ptr<QRBUserIconCollectionViewDelegator> userIconDelegator_;
    std::weak_ptr<platform::CollectionView> userIconCollectionView_;
};
