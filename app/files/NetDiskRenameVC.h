#pragma once
#include <functional>
#include <memory>
#include <string>

#include "baseViewController/QZViewController.h"

namespace platform {
class BarButtonItem;
class TextField;
}

// The name form: one name, for renaming a net-disk folder or file and for a
// new sub-folder. It checks the input and hands it on; the caller sends the
// request and closes the form. Main thread.
class NetDiskRenameVC : public QZViewController {
public:
    static constexpr const char* kDoneTitle = "完成";
    static constexpr const char* kDefaultTitle = "新建文件夹";
    static constexpr const char* kInvalidName = "请输入有效的名称";

    void viewDidLoad() override;

    std::string hintText;
    std::string oldFileName;
    std::function<void(const std::string& name)> doneBlock;

    void showFinish();
    // Lets the user try again after the caller's request failed.
    void setDoneEnabled(bool enabled);

    std::shared_ptr<platform::TextField> nameField;

private:
    std::shared_ptr<platform::BarButtonItem> doneButton_;
};
