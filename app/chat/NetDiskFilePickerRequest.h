#pragma once
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class OAFileCenterFile;
class OAFileCenterRecord;

// What the chat room and the comment composer ask of the net disk's file
// picker ("netDiskFilePicker" in ScreenFactoryRegistry) until the net disk
// lands: at most `maximum` files, the items in `selected` already chosen, the
// done button titled `doneBtnText`. The done block gets the chosen items,
// shared-file records or net-disk files; the picker does not close itself.
struct NetDiskFilePickerRequest {
    using Item = std::variant<std::shared_ptr<OAFileCenterRecord>, std::shared_ptr<OAFileCenterFile>>;
    unsigned maximum = 8;
    std::string doneBtnText;
    std::vector<Item> selected;
    std::function<void(const std::vector<Item>& items)> done;
    std::function<void()> cancel;
};
