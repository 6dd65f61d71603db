/*
 * Ties a collection view to a delegator it creates, which serves as both its data source and its
 * delegate; a null layout is replaced by a flow layout.
 */
#include "SDK/customViews/QRBProfileIconCollectionView.h"

#include "SDK/customViews/QRBUserIconCollectionViewDelegator.h"

QRBProfileIconCollectionView::QRBProfileIconCollectionView(platform::Rect frame, std::shared_ptr<platform::CollectionViewLayout> layout)
    : platform::CollectionView(frame, layout ? std::move(layout) : std::make_shared<platform::CollectionViewFlowLayout>())
    , delegator_(std::make_shared<QRBUserIconCollectionViewDelegator>())
{
    setBackgroundColor(platform::Color::whiteColor());
    delegator_->setCollectionView(this);
    setDataSource(delegator_);
    setDelegate(std::weak_ptr<platform::CollectionViewDelegate>(delegator_));
    setScrollEnabled(false);
    setBounces(false);
    setAlwaysBounceVertical(false);
    setAlwaysBounceHorizontal(false);
}

QRBProfileIconCollectionView::~QRBProfileIconCollectionView()
{
    // The delegator is shared and may outlive the view, so its plain pointer back is cleared here.
    delegator_->setCollectionView(nullptr);
}
