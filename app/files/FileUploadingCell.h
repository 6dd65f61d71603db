#pragma once
#include <functional>
#include <memory>

#include "platform/ui/TableViewCell.h"

class NetDiskModel;

namespace platform {
class Button;
class ImageView;
class Label;
class ProgressView;
}

// A queued net-disk upload in the transfer list: the head of the queue shows
// its progress, speed and a pause button, the rows behind it a waiting text;
// each row can be cancelled. Transfers change only through the upload
// manager. Main thread.
class FileUploadingCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "FileUploadingCell";
    static constexpr const char* kWaiting = "等待上传";
    static constexpr const char* kPause = "暂停";
    static constexpr const char* kContinue = "继续";
    static constexpr const char* kPaused = "暂停上传";
    static constexpr const char* kCancel = "取消";
    static constexpr const char* kCancelQuestion = "确认要取消上传吗？";
    static constexpr const char* kAlreadyFinished = "选中的任务已经结束上传，操作失败";
    static constexpr const char* kOffline = "您当前的网络状况不佳或者不可用";

    FileUploadingCell();

    void setNetDiskModel(const std::shared_ptr<NetDiskModel>& model);
    const std::shared_ptr<NetDiskModel>& netDiskModel() const { return netDiskModel_; }
    // Progress from 0 to 1 and speed in bytes a second; a speed of 0 keeps
    // the progress text as it was.
    void setProgress(float progress, float speed);
    // Whether the row shows progress and pause (the head, a paused transfer,
    // the one under way) or waits.
    void setIsHead(bool head);
    void setShowSeparator(bool show);

    // The buttons.
    void pauseFile();
    void uploadingFile();

    // Runs after a confirmed cancel, with the cell.
    std::function<void(FileUploadingCell&)> changeUploadBLock;

    std::shared_ptr<platform::ImageView> fileIcon;
    std::shared_ptr<platform::Label> fileNameLabel;
    std::shared_ptr<platform::Label> statusLabel;
    std::shared_ptr<platform::Label> uploadStatus;
    std::shared_ptr<platform::ProgressView> progressBar;
    std::shared_ptr<platform::Button> pauseBtn;
    std::shared_ptr<platform::Button> operationBtn;
    std::shared_ptr<platform::View> showSeparator;

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<NetDiskModel> netDiskModel_;
    bool paused_ = false;
};
