#pragma once
#include <functional>
#include <memory>
#include <string>

#include "baseViewController/QZViewController.h"
#include "contacts/Contact.h"
#include "platform/foundation/Json.h"

namespace platform {
class BarButtonItem;
class Button;
class Label;
class TextField;
}

// The root-folder form: name, visible scope and read-only or writable
// permission of a folder at the top of the net disk, new or existing. It
// checks the input and hands it on; the caller sends the request. Main thread.
class NetDiskNewRootFolderVC : public QZViewController {
public:
    static constexpr const char* kTitle = "新建文件夹";
    static constexpr const char* kDoneTitle = "完成";
    static constexpr const char* kNoName = "请填写文件夹名称";
    static constexpr const char* kNoScope = "请设置可见范围";
    static constexpr const char* kScopeTitle = "选择可见范围";
    static constexpr const char* kWriteTitle = "可读写";
    static constexpr const char* kReadonlyTitle = "只读";

    void viewDidLoad() override;

    std::string oldname;
    std::string oldType;
    Contact::List oldScopeIdsInfo;
    // Name, the scope's contact ids, "0" read-only or "1" writable.
    std::function<void(const std::string& name, const Json& scope, const std::string& type)> folderBlock;

    void setScopeInfos(const Contact::List& contacts);
    const Contact::List& scopeInfos() const { return scopeInfos_; }
    bool bReadonly() const { return bReadonly_; }
    void onWrite();
    void onReadonly();
    void onClickVisibleScope();
    void showFinish();
    void setDoneEnabled(bool enabled);

    std::shared_ptr<platform::TextField> nameField;
    std::shared_ptr<platform::Label> scopeLabel;
    std::shared_ptr<platform::Button> writeButton;
    std::shared_ptr<platform::Button> readonlyButton;

private:
    void drawPermission();

    Contact::List scopeInfos_;
    bool bReadonly_ = false;
    std::shared_ptr<platform::BarButtonItem> doneButton_;
};
