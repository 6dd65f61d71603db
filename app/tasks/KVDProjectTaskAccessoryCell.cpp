/*
 * Shows one file in a table row and turns a tap on its button into an action number for the block
 * callback. setFile fills the labels, and setCanDelete decides whether the button shows. A tap
 * runs moreAction, whose sheet passes the chosen title to handleActionCmd, where it is matched by
 * text. Because prepareForReuse hides the button and setFile does not show it again, a reused row
 * needs a new setCanDelete call.
 */
#include "tasks/KVDProjectTaskAccessoryCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "files/OAFileCenterFile.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tasks/TaskScreenViews.h"

KVDProjectTaskAccessoryCell::KVDProjectTaskAccessoryCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    setBackgroundColor(platform::Color::whiteColor());
    auto content = contentView();
    accessoryFormatImageView_ = std::make_shared<platform::ImageView>(nullptr);
    accessoryFormatImageView_->setFrame({ 14, 20, 36, 44 });
    content->addSubview(accessoryFormatImageView_);
    accessoryName_ = std::make_shared<platform::Label>();
    accessoryName_->setFont(platform::Font::systemFont(15));
    accessoryName_->setTextColor(platform::Color::rgb(51, 51, 51));
    content->addSubview(accessoryName_);
    uploadTime_ = std::make_shared<platform::Label>();
    uploadTime_->setFont(platform::Font::systemFont(12));
    uploadTime_->setTextColor(platform::Color::rgb(153, 153, 153));
    content->addSubview(uploadTime_);
    accessorySize_ = std::make_shared<platform::Label>();
    accessorySize_->setFont(platform::Font::systemFont(12));
    accessorySize_->setTextColor(platform::Color::rgb(153, 153, 153));
    content->addSubview(accessorySize_);
    moreButton_ = std::make_shared<platform::Button>();
    moreButton_->setImage(bundleImage("project_task_file_more.png"));
    moreButton_->setAccessibilityLabel("更多");
    moreButton_->setHidden(true);
    moreButton_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { moreAction(); });
    content->addSubview(moreButton_);
}

void KVDProjectTaskAccessoryCell::setFile(const std::shared_ptr<OAFileCenterFile>& file)
{
    // A null file blanks the row, which hides the button too.
    if (!file) {
        prepareForReuse();
        return;
    }
    accessoryFormatImageView_->setImage(bundleImage(file->getIconImageName()));
    accessoryName_->setText(file->fileName());
    const auto created = file->fileCreatedTime();
    // The time is widened before it is multiplied, so 1700000000 becomes 1700000000000 without
    // overflowing 32 bits. A file without a creation time shows its own time text instead.
    uploadTime_->setText(created ? formatedDateString(std::to_string(static_cast<long long>(*created) * 1000)) : file->time());
    accessorySize_->setText(fileSizeText(file->fileSize()));
    setNeedsLayout();
}

void KVDProjectTaskAccessoryCell::setCanDelete(bool canDelete)
{
    canDelete_ = canDelete;
    moreButton_->setHidden(!canDelete);
}

void KVDProjectTaskAccessoryCell::moreAction()
{
    auto sheet = platform::AlertController::create(accessoryName_->text(), {}, platform::AlertControllerStyle::ActionSheet);
    std::vector<const char*> titles { kSendTo, kSaveToNetDisk };
    if (canDelete_)
        titles.push_back(kDelete);
    // The sheet may outlive the row (a reload reuses it): it holds it weakly.
    std::weak_ptr<platform::Responder> weak = shared_from_this();
    // The titles are static literals, so the captured pointer stays valid however long the sheet
    // is open.
    for (const char* title : titles)
        sheet->addAction(platform::AlertAction::create(title, platform::AlertActionStyle::Default,
            [weak, title](platform::AlertAction&) {
                // If the row is gone by the time of the tap, the choice is dropped.
                if (auto row = std::dynamic_pointer_cast<KVDProjectTaskAccessoryCell>(weak.lock()))
                    row->handleActionCmd(title);
            }));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    // With no controller to present on, the sheet is discarded and no action runs.
    if (auto top = topMostViewController())
        top->presentViewController(sheet, true);
}

void KVDProjectTaskAccessoryCell::handleActionCmd(const std::string& title)
{
    // The lambda holds a copy of the callback, not the row, so a confirmed delete still reaches
    // the callback that was set when the title was chosen, even if the row has since been given
    // another or destroyed. An empty callback is ignored.
    auto run = [block = block](int action) {
        if (block)
            block(action);
    };
    if (title == kSendTo)
        run(kActionSend);
    else if (title == kSaveToNetDisk)
        run(kActionSaveToNetDisk);
    else if (title == kDelete)
        taskscreens::confirm("确认删除?", "删除后不可撤回", [run] { run(kActionDelete); });
}

void KVDProjectTaskAccessoryCell::prepareForReuse()
{
    // canDelete_ keeps its value through reuse; only the button's visibility is reset here.
    platform::TableViewCell::prepareForReuse();
    accessoryFormatImageView_->setImage(nullptr);
    accessoryName_->setText({});
    uploadTime_->setText({});
    accessorySize_->setText({});
    moreButton_->setHidden(true);
}

void KVDProjectTaskAccessoryCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const double width = bounds().width();
    // At width 375 the text gets 375 - 118 = 257, ending at 317, which leaves 8 before the button
    // at 325. The size label starts halfway, at 188.5. Very narrow rows are held at zero so that
    // no frame gets a negative width.
    const double textWidth = std::max(0.0, width - 60 - 14 - 44);
    accessoryName_->setFrame({ 60, 18, textWidth, 22 });
    uploadTime_->setFrame({ 60, 46, textWidth / 2, 18 });
    accessorySize_->setFrame({ 60 + textWidth / 2, 46, textWidth / 2, 18 });
    moreButton_->setFrame({ width - 14 - 36, (kHeight - 36) / 2, 36, 36 });
}
