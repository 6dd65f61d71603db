/*
 * Builds and drives one search result row that works in one of two modes, chosen by whether a
 * block is set. With a block, a tap on the checkbox flips the selected state and hands the record
 * and new state to the block. Without one, the button opens a sheet whose entries go through
 * handleActionCmd to sending or saving, and both finish by popping the navigation stack back to
 * the row's own screen. The record, the block and the two selection flags are the state these
 * paths share, and each setter updates the views it affects at once.
 */
#include "files/SearchResultFileTableViewCell.h"

#include "OAAppDelegate.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/AlertBox.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/WorkFile.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "shell/QZPlaceholderViewController.h"

#include <nlohmann/json.hpp>

namespace {

constexpr double kResultCheckWidth = 44;
constexpr double kResultActionWidth = 44;
constexpr double kResultMessageSeconds = 2;

std::shared_ptr<platform::Label> resultLabel(double size, platform::Color color)
{
    auto label = std::make_shared<platform::Label>();
    label->setFont(platform::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

// Takes a weak pointer so that a pending callback need not keep the screen alive. A screen that is
// gone, or is no longer in a navigation controller, makes this a no-op.
void popBackTo(const std::weak_ptr<platform::ViewController>& weak)
{
    auto target = weak.lock();
    if (auto navigation = target ? target->navigationController() : nullptr)
        navigation->popToViewController(target.get(), true);
}

} // namespace

SearchResultFileTableViewCell::SearchResultFileTableViewCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kInterfaceName)
{
    auto content = contentView();
    mainParent = std::make_shared<platform::View>();
    checkBoxContainerView = std::make_shared<platform::View>();
    actionParentView = std::make_shared<platform::View>();
    fileTypeImageView = std::make_shared<platform::ImageView>();
    fileNameLabel = resultLabel(16, platform::Color::rgb(51, 51, 51));
    fileSizeLabel = resultLabel(12, platform::Color::rgb(153, 153, 153));
    lastRecordTimeLabel = resultLabel(12, platform::Color::rgb(153, 153, 153));
    lastRecordTimeLabel->setTextAlignment(platform::TextAlignment::Right);
    downloadedSignLabel = resultLabel(11, platform::Color::rgb(40, 136, 229));
    checkBoxImageView = std::make_shared<platform::ImageView>(bundleImage("uncheckBox.png"));
    checkBoxImageView->setContentMode(platform::ContentMode::Center);
    actionButton = std::make_shared<platform::Button>();
    actionButton->setImage(bundleImage("netdisk_more"));
    actionButton->setAccessibilityLabel("操作");
    seperatorView = std::make_shared<platform::View>();
    seperatorView->setBackgroundColor(platform::Color::rgb(229, 229, 229));
    for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>> { fileTypeImageView, fileNameLabel,
             fileSizeLabel, lastRecordTimeLabel, downloadedSignLabel })
        mainParent->addSubview(v);
    checkBoxContainerView->addSubview(checkBoxImageView);
    actionParentView->addSubview(actionButton);
    for (const auto& v : { mainParent, checkBoxContainerView, actionParentView, seperatorView })
        content->addSubview(v);
    // The handlers sit in views this cell owns, so a shared pointer here would form a cycle and
    // keep the cell alive. A constructor could not obtain one anyway, since shared_from_this works
    // only once a shared_ptr owns the object.
    auto* self = this;
    checkBoxContainerView->addGestureRecognizer(
        std::make_shared<platform::TapGestureRecognizer>([self](platform::GestureRecognizer&) { self->select(); }));
    actionButton->addTarget(platform::ControlEvent::TouchUpInside, [self](platform::Control&) { self->onAction(); });
    // Starts the row in action mode, so the checkbox is hidden until a caller supplies a block.
    setBlock(nullptr);
}

void SearchResultFileTableViewCell::registerInterface()
{
    // The builder ignores the responder passed to it and makes a new cell on each call, so rows
    // built this way share no state.
    platform::InterfaceRegistry::registerBuilder(kInterfaceName,
        [](platform::Responder*) -> std::shared_ptr<platform::Responder> { return std::make_shared<SearchResultFileTableViewCell>(); });
}

void SearchResultFileTableViewCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const auto size = contentView()->bounds().size;
    const double h = size.height;
    checkBoxContainerView->setFrame({ { 0, 0 }, { kResultCheckWidth, h } });
    checkBoxImageView->setFrame(checkBoxContainerView->bounds());
    actionParentView->setFrame({ { size.width - kResultActionWidth, 0 }, { kResultActionWidth, h } });
    actionButton->setFrame(actionParentView->bounds());
    // The main part gives room to the checkbox or to the action button.
    const double left = block_ ? kResultCheckWidth : 0;
    // The action column is taken off in both modes. At a width of 375, right is 331, so the main
    // part is 331 wide in action mode and 331 - 44 = 287 when picking.
    const double right = size.width - kResultActionWidth;
    mainParent->setFrame({ { left, 0 }, { std::max(0.0, right - left), h } });
    const double w = mainParent->bounds().size.width;
    fileTypeImageView->setFrame({ { 15, (h - 40) / 2 }, { 40, 40 } });
    // The name starts 10 points after the icon, which ends at 55, and leaves 10 at the right edge:
    // a 331 wide main part gives it 256. The clamp to zero avoids a negative width in a very
    // narrow row.
    fileNameLabel->setFrame({ { 65, 12 }, { std::max(0.0, w - 75), 22 } });
    fileSizeLabel->setFrame({ { 65, h - 30 }, { 80, 18 } });
    downloadedSignLabel->setFrame({ { 145, h - 30 }, { 50, 18 } });
    lastRecordTimeLabel->setFrame({ { std::max(65.0, w - 110), h - 30 }, { 100, 18 } });
    seperatorView->setFrame({ { 15, h - 0.5 }, { std::max(0.0, size.width - 15), 0.5 } });
}

void SearchResultFileTableViewCell::setRecord(const Record& record)
{
    // Compares pointers, not contents. A record changed in place, or a file cached since the last
    // call, does not show until a different record is set.
    if (record == record_)
        return;
    record_ = record;
    auto file = record_ ? record_->file() : nullptr;
    // A row without a file is blanked completely, so a reused cell shows nothing of its previous
    // record.
    if (!file) {
        fileTypeImageView->setImage(nullptr);
        for (const auto& label : { fileNameLabel, fileSizeLabel, lastRecordTimeLabel, downloadedSignLabel })
            label->setText("");
        return;
    }
    auto work = file->getWorkFile();
    fileTypeImageView->setImage(bundleImage(WorkFile::getIconFilePath(*work)));
    fileNameLabel->setText(file->fileName());
    fileSizeLabel->setText(fileSizeText(file->fileSize()));
    // The hit's time: milliseconds as text, read whole.
    std::string time;
    if (!file->time().empty()) {
        try {
            // std::stoll throws when the text has no leading number or the number overflows.
            // Either case leaves only the time blank, and the rest of the row is still filled.
            time = formatedDateStringStyleForSearch(std::to_string(std::stoll(file->time())));
        } catch (const std::exception&) {
            time.clear();
        }
    }
    lastRecordTimeLabel->setText(time);
    downloadedSignLabel->setText(work->hasCached() ? "已下载" : "");
}

void SearchResultFileTableViewCell::setBlock(Block block)
{
    // Both hidden flags follow from block_, so exactly one of the checkbox and the action button
    // is visible. The layout reads block_ as well, which is why a new pass is requested.
    block_ = std::move(block);
    checkBoxContainerView->setHidden(!block_);
    actionParentView->setHidden(static_cast<bool>(block_));
    setNeedsLayout();
}

void SearchResultFileTableViewCell::setIsRecordSelected(bool selected)
{
    // A disabled row keeps its earlier selected value and its gray box, whatever the caller
    // passes.
    if (isRecordSelectionDisabled_)
        return;
    isRecordSelected_ = selected;
    checkBoxImageView->setImage(bundleImage(selected ? "checkBox.png" : "uncheckBox.png"));
}

void SearchResultFileTableViewCell::setIsRecordSelectionDisabled(bool disabled)
{
    isRecordSelectionDisabled_ = disabled;
    // The gray box is drawn for either value. On an enabled row, a following setIsRecordSelected
    // replaces it with the checked or unchecked image.
    checkBoxImageView->setImage(bundleImage("checkGrayBox.png"));
}

void SearchResultFileTableViewCell::select()
{
    if (isRecordSelectionDisabled_)
        return;
    // The state changes before the block runs, so the block receives the new value: an unchecked
    // row reports true. Calling setIsRecordSelected directly never runs the block, so callers can
    // restore picks without an echo.
    setIsRecordSelected(!isRecordSelected_);
    if (block_)
        block_(record_, isRecordSelected_);
}

std::shared_ptr<platform::ViewController> SearchResultFileTableViewCell::screen() const
{
    return viewControllerOfView(*this);
}

void SearchResultFileTableViewCell::onAction()
{
    auto file = record_ ? record_->file() : nullptr;
    auto owner = screen();
    // Without a file there is nothing to act on, and without a controller around the row there is
    // nobody to present the sheet.
    if (!file || !owner)
        return;
    auto sheet = platform::AlertController::create(file->fileName(), "", platform::AlertControllerStyle::ActionSheet);
    std::weak_ptr<SearchResultFileTableViewCell> weak = std::static_pointer_cast<SearchResultFileTableViewCell>(shared_from_this());
    int index = 0;
    // The order of the titles fixes the numbers handleActionCmd expects, 0 for sending and 1 for
    // saving. Each action captures its own copy of index, and a weak cell, so a choice made after
    // the row is gone does nothing.
    for (const char* title : { kSendTitle, kSaveTitle }) {
        sheet->addAction(platform::AlertAction::create(title, platform::AlertActionStyle::Default,
            [weak, index](platform::AlertAction&) {
                if (auto cell = weak.lock())
                    cell->handleActionCmd(index);
            }));
        ++index;
    }
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    owner->presentViewController(sheet, true);
}

void SearchResultFileTableViewCell::handleActionCmd(int index)
{
    if (index == 0)
        handleSendTo();
    else if (index == 1)
        handleSaveToNetDisk();
}

void SearchResultFileTableViewCell::handleSendTo()
{
    auto file = record_ ? record_->file() : nullptr;
    if (!file)
        return;
    auto owner = screen();
    OAAppDelegate::selectContactToSendFile(file, [owner] {
        if (owner)
            popBackTo(owner);
    });
}

void SearchResultFileTableViewCell::handleSaveToNetDisk()
{
    if (!record_ || !record_->file())
        return;
    // The screen is looked up before the picker opens, so that cancelling returns to where the row
    // was shown.
    std::weak_ptr<platform::ViewController> owner = screen();
    // The picker holds the row until it goes.
    auto cell = std::static_pointer_cast<SearchResultFileTableViewCell>(shared_from_this());
    OAAppDelegate::FolderPickerRequest request;
    request.picked = [cell](const Json& folder) { cell->saveTo(jsonStringAtPath(folder, "id")); };
    request.cancel = [owner] { popBackTo(owner); };
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(OAAppDelegate::kNetDiskFolderPicker, request,
        "选择文件夹"));
}

void SearchResultFileTableViewCell::saveTo(const std::string& folderId)
{
    auto file = record_ ? record_->file() : nullptr;
    if (!file)
        return;
    // Looked up before the request starts, because the reply arrives later and the weak pointer
    // lets the screen close in the meantime.
    std::weak_ptr<platform::ViewController> owner = screen();
    showGlobalLoading();
    // The explicit array keeps fileList a list even though it carries a single file ID.
    const Json params = { { "folderId", folderId }, { "fileList", Json::array({ file->fileID() }) } };
    apiRequest("onlinedisk/upload", ApiRequestMethod::POST, params,
        [owner](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            hideGlobalLoading();
            // A message means failure: it is shown and the user stays on the current screen. Only
            // a reply without one reports success and pops back. The loading indicator is removed
            // first on both paths.
            if (message) {
                AlertBox::showMessage(*message, kResultMessageSeconds);
                return;
            }
            AlertBox::showMessage(kSavedText, kResultMessageSeconds);
            popBackTo(owner);
        });
}
