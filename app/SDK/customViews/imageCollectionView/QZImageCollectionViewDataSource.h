#pragma once
#include <string>

class QZImageCollectionView;

// What the image grid shows: how many pictures and the address of each.
class QZImageCollectionViewDataSource {
public:
    virtual ~QZImageCollectionViewDataSource() = default;
    virtual int numberOfImagesForCollectionView(QZImageCollectionView& collectionView) = 0;
    virtual std::string collectionViewImageUrlAtIndex(QZImageCollectionView& collectionView, int index) = 0;
};
