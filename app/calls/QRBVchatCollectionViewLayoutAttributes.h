#pragma once
#include <string>

#include "platform/ui/CollectionView.h"

// What a tile shows in front.
enum VchatCanvasCellMode : unsigned {
    VchatCanvasCellModeAvatar = 0,
    VchatCanvasCellModeCanvas = 1,
    VchatCanvasCellModeVideoIndicator = 2,
};

// A tile's look, carried from the call screen's layouts to the tile and
// applied on every layout pass.
struct QRBVchatCollectionViewLayoutAttributes : platform::CollectionViewLayoutAttributesExtension {
    VchatCanvasCellMode displayMode = VchatCanvasCellModeAvatar;
    double cornerRadius = 0;
    double nameLabelAlpha = 0;
    std::string userId;
    bool online = true;
};
