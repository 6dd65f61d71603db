/*
 * Turns a screen's file list into a picker request and the picker's answer back into a file list,
 * so the screen and the picker need not know each other's item types.
 */
#include "work/ComposeFilePicker.h"

NetDiskFilePickerRequest composeFilePickerRequest(const std::vector<FileItem>& files, unsigned maximum,
    std::function<void(std::vector<FileItem> files)> chosen, std::function<void()> back)
{
    NetDiskFilePickerRequest request;
    request.maximum = maximum;
    for (const auto& item : files)
        std::visit([&](const auto& entry) { request.selected.emplace_back(entry); }, item);
    request.done = [maximum, chosen = std::move(chosen), back](const std::vector<NetDiskFilePickerRequest::Item>& items) {
        // A picker that lets more through must not grow the list past what
        // the screen sends.
        std::vector<FileItem> list;
        for (const auto& item : items) {
            // With `maximum` 9 and 12 items handed back, the first 9 are kept in order.
            if (list.size() == maximum)
                break;
            std::visit([&](const auto& entry) { list.emplace_back(entry); }, item);
        }
        if (chosen)
            chosen(std::move(list));
        if (back)
            back();
    };
    // Moved only now, because `done` above had to take its own copy first.
    request.cancel = std::move(back);
    return request;
}
