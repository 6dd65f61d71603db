#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/ui/TableViewCell.h"

class OAFileCenterFile;
class OAFileCenterRecord;

namespace platform {
class Button;
class ImageView;
class Label;
}

// The row of every file list: a document-centre record or a net-disk file or
// folder with its icon, name, size, time and source, a checkbox for picking
// and an action button. What the two do is the owning screen's choice.
class OAFileCenterRecordCell : public platform::TableViewCell {
public:
    using Item = std::variant<std::shared_ptr<OAFileCenterRecord>, std::shared_ptr<OAFileCenterFile>>;
    using ItemBlock = std::function<void(const Item&)>;

    static constexpr const char* kReuseIdentifier = "OAFileCenterRecordCell";
    static constexpr double kHeight = 80;
    static constexpr const char* kCheckedImage = "checkBox.png";
    static constexpr const char* kUncheckedImage = "uncheckBox.png";

    OAFileCenterRecordCell();

    void setRecord(const Item& item);
    const Item& record() const { return record_; }
    // The record's file, or the file itself.
    std::shared_ptr<OAFileCenterFile> getFile() const;
    bool isFolder() const;

    void setIsRecordSelected(bool selected);
    bool isRecordSelected() const { return isRecordSelected_; }
    void setIsRecordSelectionDisabled(bool disabled);
    void setShowSeperator(bool show);
    void setBGrayMode(bool gray);
    bool bGrayMode() const { return bGrayMode_; }
    void setMode(bool selectMode, bool showAction);
    void setSelectBlock(ItemBlock block) { selectBlock_ = std::move(block); }
    void setDetailAction(ItemBlock block) { detailAction_ = std::move(block); }

    // The checkbox and the action button.
    void select();
    void onDetailAction();

    // "yyyy-M-d HH:mm" in the local time zone.
    static std::string getTimeString(std::optional<double> date);

    std::shared_ptr<platform::ImageView> fileTypeImageView;
    std::shared_ptr<platform::Label> fileNameLabel;
    std::shared_ptr<platform::Label> fileSizeLabel;
    std::shared_ptr<platform::Label> lastRecordTimeLabel;
    std::shared_ptr<platform::Label> recordSourceLabel;
    std::shared_ptr<platform::Button> checkBox;
    std::shared_ptr<platform::Button> actionButton;
    std::shared_ptr<platform::View> seperatorView;

protected:
    void layoutSubviews() override;

private:
    Item record_;
    bool isRecordSelected_ = false;
    bool isRecordSelectionDisabled_ = false;
    bool bGrayMode_ = false;
    bool selectMode_ = false;
    bool showAction_ = false;
    ItemBlock selectBlock_;
    ItemBlock detailAction_;
};
