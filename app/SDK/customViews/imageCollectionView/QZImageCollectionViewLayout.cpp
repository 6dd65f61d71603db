/*
 * Derives the default square picture size from the screen's width: 390 points give 79.21875.
 */
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewLayout.h"

#include "platform/foundation/Screen.h"

QZImageCollectionViewLayout::QZImageCollectionViewLayout()
{
    const double side = platform::Screen::main().width() * 65 / 320;
    imageSize_ = { side, side };
}
