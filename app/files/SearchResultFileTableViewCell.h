#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class OAFileCenterRecord;

namespace platform {
class Button;
class ImageView;
class Label;
}

// The row of a document found by search: icon, name, size and time, and
// either the action button (send to a contact, save to the net disk) or,
// while the search picks files, a checkbox. Registered as the interface
// file "SearchResultFileTableViewCell" for the search screens. Main thread.
class SearchResultFileTableViewCell : public platform::TableViewCell {
public:
    using Record = std::shared_ptr<OAFileCenterRecord>;
    using Block = std::function<void(const Record& record, bool selected)>;

    static constexpr const char* kInterfaceName = "SearchResultFileTableViewCell";
    static constexpr const char* kSendTitle = "发送给联系人";
    static constexpr const char* kSaveTitle = "保存至网盘";
    static constexpr const char* kSavedText = "保存成功";
    static constexpr double kHeight = 70;

    SearchResultFileTableViewCell();
    static void registerInterface();

    // Fills the row; the same record again changes nothing.
    void setRecord(const Record& record);
    const Record& record() const { return record_; }
    // With a block the row picks (checkbox), without one it offers actions.
    void setBlock(Block block);
    // Set disabled first; the selected state only reaches enabled rows.
    void setIsRecordSelected(bool selected);
    bool isRecordSelected() const { return isRecordSelected_; }
    void setIsRecordSelectionDisabled(bool disabled);
    bool isRecordSelectionDisabled() const { return isRecordSelectionDisabled_; }

    // The checkbox and the action button.
    void select();
    void onAction();
    // 0 send to a contact, 1 save to the net disk; others nothing.
    void handleActionCmd(int index);

    std::shared_ptr<platform::ImageView> fileTypeImageView;
    std::shared_ptr<platform::Label> fileNameLabel;
    std::shared_ptr<platform::Label> fileSizeLabel;
    std::shared_ptr<platform::Label> lastRecordTimeLabel;
    std::shared_ptr<platform::Label> downloadedSignLabel;
    std::shared_ptr<platform::View> seperatorView;
    std::shared_ptr<platform::ImageView> checkBoxImageView;
    std::shared_ptr<platform::View> checkBoxContainerView;
    std::shared_ptr<platform::View> actionParentView;
    std::shared_ptr<platform::Button> actionButton;
    std::shared_ptr<platform::View> mainParent;

protected:
    void layoutSubviews() override;

private:
    void handleSendTo();
    void handleSaveToNetDisk();
    void saveTo(const std::string& folderId);
    std::shared_ptr<platform::ViewController> screen() const;

    bool isRecordSelected_ = false;
    bool isRecordSelectionDisabled_ = false;
    Block block_;
    Record record_;
};
