#pragma once
#include <functional>
#include <memory>

#include "platform/ui/TableViewCell.h"

class OAFileCenterFile;
namespace platform {
class Button;
class ImageView;
class Label;
}

// One attached net-disk file of a task: type icon, name, time and size, and,
// when the task may be changed, a button whose sheet sends the file to a
// colleague (0), saves it to the net disk (1) or deletes it (2, after a
// confirmation). Main thread.
class KVDProjectTaskAccessoryCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KVDProjectTaskAccessoryCell";
    static constexpr double kHeight = 84;
    static constexpr const char* kSendTo = "发送给联系人";
    static constexpr const char* kSaveToNetDisk = "保存至网盘";
    static constexpr const char* kDelete = "删除";
    enum Action { kActionSend = 0, kActionSaveToNetDisk = 1, kActionDelete = 2 };

    KVDProjectTaskAccessoryCell();

    void setFile(const std::shared_ptr<OAFileCenterFile>& file);
    bool canDelete() const { return canDelete_; }
    void setCanDelete(bool canDelete);

    void moreAction();
    void handleActionCmd(const std::string& title);

    std::shared_ptr<platform::Label> accessoryName() const { return accessoryName_; }
    std::shared_ptr<platform::Label> uploadTime() const { return uploadTime_; }
    std::shared_ptr<platform::Label> accessorySize() const { return accessorySize_; }
    std::shared_ptr<platform::Button> moreButton() const { return moreButton_; }
    std::function<void(int action)> block;

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    bool canDelete_ = false;
    std::shared_ptr<platform::ImageView> accessoryFormatImageView_;
    std::shared_ptr<platform::Label> accessoryName_;
    std::shared_ptr<platform::Label> uploadTime_;
    std::shared_ptr<platform::Label> accessorySize_;
    std::shared_ptr<platform::Button> moreButton_;
};
