#pragma once

// The picker's layout resource "PVImagePicker", built in code: the album
// navigation stack "PVAlbumsNavigationController" with the album list and its
// cancel button, the grid "PVAssetsViewController", and the cells "AlbumCell",
// "AssetCell" and "FooterView", each registered as "PVImagePicker/<name>".
// Registering again does nothing.
void registerPVImagePickerLayout();
