#pragma once

class QZImageCollectionView;

// Hears taps on the image grid's pictures.
class QZImageCollectionViewDelegate {
public:
    virtual ~QZImageCollectionViewDelegate() = default;
    virtual void collectionViewDidTapImageAtIndex(QZImageCollectionView&, int) { }
};
