#pragma once
#include "platform/ui/CollectionView.h"

#include <memory>

class QRBUserIconCollectionViewDelegator;

// A fixed list of user icons, sized by its owner to the delegator's content
// height: white, not scrolling, not bouncing. The owner sets the users, cell
// style, add-member icon and sizes through the delegator. Main thread only.
class QRBProfileIconCollectionView : public platform::CollectionView {
public:
    QRBProfileIconCollectionView(platform::Rect frame, std::shared_ptr<platform::CollectionViewLayout> layout);
    ~QRBProfileIconCollectionView() override;

    std::shared_ptr<QRBUserIconCollectionViewDelegator> delegator() const { return delegator_; }

private:
    std::shared_ptr<QRBUserIconCollectionViewDelegator> delegator_;
};
