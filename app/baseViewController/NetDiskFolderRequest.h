#pragma once
#include <string>

// What a screen below the net disk asks of its browser ("NetDiskVC" in
// ScreenFactoryRegistry): one folder by its id ("" the disk's root), titled
// with the name the caller knows it by ("" the browser's own title).
struct NetDiskFolderRequest {
    std::string folderId;
    std::string folderName;
};
