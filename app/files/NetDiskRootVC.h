#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "files/FileItems.h"
#include "platform/foundation/Json.h"

class NetDiskVC;
class OAMyFileCenterController;

namespace platform {
class Button;
class View;
}

// The company's net disk (page 0) beside the recent documents of the
// document centre (page 1), switched by two title buttons. As a picker both
// pages tick files and share one selection, keyed by recordIdOfFileItem, so
// the maximum holds for the picks of both pages together. Main thread.
class NetDiskRootVC : public QZViewController {
public:
    using Items = std::vector<FileItem>;

    static constexpr const char* kClassName = "NetDiskRootVC";
    static constexpr const char* kNetDiskTitle = "网盘";
    static constexpr const char* kRecentTitle = "最近文档";
    static constexpr const char* kFeatureCardKey = "showFileCenterFeatureCard";

    // A picker of at most `maximum` items with `selected` already picked;
    // the caller shows it and closes it after either block.
    static std::shared_ptr<NetDiskRootVC> netDiskFilePicker(std::int64_t maximum, const Items& selected,
        std::function<void(const Items&)> done, std::function<void()> cancel);
    // The file dictionaries of the picks ("newAttachments" of a project
    // activity): a record stands for its file.
    static Json kvd_serializeSelectedFiles(const Items& items);

    NetDiskRootVC();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // --- Handed on to both pages ---
    void setSelectMode(bool v);
    void setMaxSelectedCount(std::int64_t v);
    void setDoneBtnText(const std::string& v);
    void setSelectFilesDone(std::function<void(const Items&)> v);
    void setCancelBlock(std::function<void()> v);
    void setSelectedFileRecords(const Items& items);
    bool selectMode() const { return selectMode_; }
    std::int64_t maxSelectedCount() const { return maxSelectedCount_; }
    const Items& selectedFileRecords() const { return selected_; }

    // --- Pages ---
    void switchTo(int page);
    int currentPage() const { return page_; }
    void cancelSelect();
    const std::shared_ptr<NetDiskVC>& netDiskVC() const { return netDiskVC_; }
    const std::shared_ptr<OAMyFileCenterController>& fileCenterVC() const { return fileCenterVC_; }
    std::shared_ptr<platform::Button> netDiskButton;
    std::shared_ptr<platform::Button> recentButton;

private:
    void setTitleButtonColours(bool netDiskShown);
    void wirePages();

    std::shared_ptr<NetDiskVC> netDiskVC_;
    std::shared_ptr<OAMyFileCenterController> fileCenterVC_;
    std::shared_ptr<platform::View> titleGroup_;
    bool selectMode_ = false;
    std::int64_t maxSelectedCount_ = 0;
    std::string doneBtnText_;
    std::function<void(const Items&)> selectFilesDone_;
    std::function<void()> cancelBlock_;
    Items selected_;
    int page_ = -1;
    bool visible_ = false;
};
