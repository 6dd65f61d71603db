#pragma once
#include <functional>
#include <vector>

#include "chat/NetDiskFilePickerRequest.h"
#include "files/FileItems.h"

// The net disk's file picker for a screen's own file list: the list's
// entries come already chosen, at most `maximum` in all. What the picker
// hands back reaches `chosen` as entries of such a list, cut to `maximum`;
// done and cancel both end with `back`, which takes the user to the screen.
NetDiskFilePickerRequest composeFilePickerRequest(const std::vector<FileItem>& files, unsigned maximum,
    std::function<void(std::vector<FileItem> files)> chosen, std::function<void()> back);
