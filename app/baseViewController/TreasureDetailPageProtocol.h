#pragma once

// A screen that offers its own "收藏" for the object it shows. The favourites
// list opens such screens as the page of a saved favourite and switches the
// action off, so that the favourite is not offered again. Main thread.
class TreasureDetailPageProtocol {
public:
    virtual ~TreasureDetailPageProtocol() = default;
    virtual void setNeedTreasure(bool need) = 0;
};
