#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "files/FileItems.h"
#include "platform/ui/View.h"

class FileSelectListVC;

namespace platform {
class Button;
class Label;
}

// The bottom bar of a screen that picks files: the done label with the
// count, "view selected" opening the list of the picks, and the maximum.
// It holds the owner's selection as the owner last handed it and reports
// every toggle made through it back with selectFilesChanged, so the owner's
// selection and the bar's stay one. Main thread.
class FilesActionBarView : public platform::View {
public:
    using Selection = std::map<std::string, FileItem>;

    static constexpr double kHeight = 47;
    static constexpr const char* kNothingSelected = "当前还没有选择任何文件";
    // Posted after a toggle in the list, for screens listing items of the
    // kind toggled; userInfo {"recordId": the item's key}.
    static constexpr const char* kNetDiskListChange = "netdisk_noti_fileviewlist_change";
    static constexpr const char* kFileCenterListChange = "filecenter_noti_fileviewlist_change";
    // Posted by the screen that owns a selection after it changed, for the
    // search screens showing the same selection.
    static constexpr const char* kSelectionChange = "netdisk_noti_searchfilelist_change";

    explicit FilesActionBarView(platform::Rect frame = {});

    // Rounds the done label.
    void setLable();
    // Takes the selection and shows its count.
    void updateStatusBar(const Selection& files);
    const Selection& selectFiles() const { return selectFiles_; }
    // Unticks a picked entry or ticks a new one below the maximum.
    void changeSelectFile(const FileItem& item);
    void setKeyboardHeight(std::int32_t height) { keyboardHeight_ = height; }
    std::int32_t keyboardHeight() const { return keyboardHeight_; }
    void setMaxSelectedCount(std::int64_t count) { maxSelectedCount_ = count; }
    std::int64_t maxSelectedCount() const { return maxSelectedCount_; }
    void setDoneText(std::string text);

    void doneSelect();
    void onViewSelectFiles();
    // The list, once it has been opened.
    const std::shared_ptr<FileSelectListVC>& selectListVC() const { return selectListVC_; }

    std::function<void()> selectDoneBlock;
    std::function<void(const Selection&)> selectFilesChanged;

    std::shared_ptr<platform::Label> doneSelLabel;
    std::shared_ptr<platform::Button> viewSelectsBtn;

protected:
    void layoutSubviews() override;

private:
    void closeList();

    std::shared_ptr<FileSelectListVC> selectListVC_;
    std::shared_ptr<platform::View> overlay_;
    Selection selectFiles_;
    std::string doneText_ = "确定";
    std::int32_t keyboardHeight_ = 0;
    std::int64_t maxSelectedCount_ = 0;
};
