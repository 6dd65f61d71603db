/*
 * Shows one net-disk upload as a table row and passes its buttons on to NetDiskInstance.
 * setNetDiskModel() binds the row to a transfer, setIsHead() chooses between the waiting text and
 * the progress views, and setProgress() refreshes the latter. paused_ is the cell's own note of
 * the state: it is read from the model on binding, flipped by the pause button, and keeps progress
 * reports from replacing the paused text.
 */
#include "files/FileUploadingCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "files/NetDiskInstance.h"
#include "files/NetDiskModel.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ValueControls.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kFadeSeconds = 0.27;

// A cell cannot present a screen itself, so the alert goes on the topmost view controller; when
// there is none, no alert appears.
void presentAlert(const std::shared_ptr<platform::AlertController>& alert)
{
    if (auto top = topMostViewController())
        top->presentViewController(alert, true);
}
constexpr double kOfflineSeconds = 2;

std::shared_ptr<platform::Label> uploadLabel(double size, platform::Color color)
{
    auto label = std::make_shared<platform::Label>();
    label->setFont(platform::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

std::shared_ptr<platform::Button> uploadButton(const char* title)
{
    auto button = std::make_shared<platform::Button>();
    button->setTitle(title);
    button->setTitleColor(platform::Color::rgb(40, 136, 229));
    button->titleLabel()->setFont(platform::Font::systemFont(14));
    return button;
}

} // namespace

FileUploadingCell::FileUploadingCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    auto content = contentView();
    fileIcon = std::make_shared<platform::ImageView>();
    fileNameLabel = uploadLabel(16, platform::Color::rgb(51, 51, 51));
    statusLabel = uploadLabel(12, platform::Color::rgb(153, 153, 153));
    statusLabel->setText(kWaiting);
    uploadStatus = uploadLabel(12, platform::Color::rgb(153, 153, 153));
    progressBar = std::make_shared<platform::ProgressView>();
    progressBar->setProgressTintColor(platform::Color::rgb(40, 136, 229));
    pauseBtn = uploadButton(kPause);
    operationBtn = uploadButton(kCancel);
    showSeparator = std::make_shared<platform::View>();
    showSeparator->setBackgroundColor(platform::Color::rgb(229, 229, 229));
    for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>> { fileIcon, fileNameLabel, statusLabel,
             uploadStatus, progressBar, pauseBtn, operationBtn, showSeparator })
        content->addSubview(v);
    // Shared ownership of the cell is not available inside its constructor, so the handlers hold a
    // plain pointer. The buttons must therefore not be tapped after the cell is gone.
    auto* self = this;
    pauseBtn->addTarget(platform::ControlEvent::TouchUpInside, [self](platform::Control&) { self->pauseFile(); });
    operationBtn->addTarget(platform::ControlEvent::TouchUpInside, [self](platform::Control&) { self->uploadingFile(); });
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

void FileUploadingCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const auto size = contentView()->bounds().size;
    fileIcon->setFrame({ { 15, 20 }, { 40, 40 } });
    // Right edge of the text column. At a width of 375 it is 265, so the texts are 200 wide, pause
    // spans 270 to 315 and cancel 320 to 365.
    const double right = size.width - 110;
    fileNameLabel->setFrame({ { 65, 14 }, { right - 65, 20 } });
    // This label shares its space with the progress bar and the upload text below; setIsHead()
    // shows only one of the two groups at a time.
    statusLabel->setFrame({ { 65, 44 }, { right - 65, 16 } });
    progressBar->setFrame({ { 65, 42 }, { right - 65, 2 } });
    uploadStatus->setFrame({ { 65, 50 }, { right - 65, 16 } });
    pauseBtn->setFrame({ { size.width - 105, 25 }, { 45, 30 } });
    operationBtn->setFrame({ { size.width - 55, 25 }, { 45, 30 } });
    showSeparator->setFrame({ { 15, size.height - 0.5 }, { size.width - 15, 0.5 } });
}

void FileUploadingCell::setNetDiskModel(const std::shared_ptr<NetDiskModel>& model)
{
    // A null model leaves the old texts in place, but both buttons then do nothing, since their
    // handlers check for a model.
    netDiskModel_ = model;
    if (!model)
        return;
    fileNameLabel->setText(model->fileName());
    fileIcon->setImage(bundleImage(model->fileType() == "photo" ? "photo.png" : "unknown.png"));
    operationBtn->setTitle(kCancel);
    // Must be set before setProgress() below, which uses it to decide whether the speed text may
    // replace the paused text.
    paused_ = model->isPasue();
    pauseBtn->setTitle(paused_ ? kContinue : kPause);
    if (paused_)
        uploadStatus->setText(kPaused);
    setProgress(model->percent(), model->uploadSpeed());
}

// The head row shows the bar, the transfer text and the pause button; other rows show the waiting
// text. The cancel button is left alone, so it stays on both kinds of row.
void FileUploadingCell::setIsHead(bool head)
{
    statusLabel->setHidden(head);
    pauseBtn->setHidden(!head);
    uploadStatus->setHidden(!head);
    progressBar->setHidden(!head);
}

void FileUploadingCell::setShowSeparator(bool show)
{
    showSeparator->setHidden(!show);
}

void FileUploadingCell::setProgress(float progress, float speed)
{
    // A progress outside 0..1 (or not a number) is not a progress.
    if (!(progress >= 0 && progress <= 1))
        return;
    // Enabled first and disabled again further down if need be, so a row that had reached the last
    // tenth gets its button back when it shows an earlier stage.
    pauseBtn->setEnabled(true);
    auto bar = progressBar;
    // Brings the bar back to an empty, visible state, undoing the fade-out that an earlier
    // transfer at 1 left on this row.
    if (progress == 0) {
        bar->setProgress(0);
        platform::View::animate(kFadeSeconds, [bar] { bar->setAlpha(1); });
    }
    // Reads the bar's old value, so it has to come before the bar is updated below: coming from
    // 0.8 it gives 0.2, while afterwards it would give 0.
    if (progress == 1)
        platform::View::animate(kFadeSeconds, 1 - bar->progress(), [bar] { bar->setAlpha(0); });
    // The last tenth is the server putting the file together: too late to
    // pause.
    if (progress >= 0.9f)
        pauseBtn->setEnabled(false);
    bar->setProgress(progress);
    // Without a speed the former text stays, and a report that arrives after a pause moves the bar
    // but does not overwrite the paused text.
    if (speed > 0 && !paused_ && netDiskModel_) {
        // The model keeps the size as text; atoll() gives 0 when it does not start with a number.
        const std::int64_t size = std::atoll(netDiskModel_->fileSize().c_str());
        // Worked out in double because a float cannot hold large byte counts exactly. A size of
        // 1000000 at 0.25 gives 250000 done and the text "25.00%".
        const auto done = static_cast<std::int64_t>(static_cast<double>(size) * progress);
        // Progress is at most 1 here, so the longest text is "100.00%" and fits easily.
        char percent[32];
        std::snprintf(percent, sizeof percent, "%.2f%%", static_cast<double>(progress) * 100);
        uploadStatus->setText(fileSizeText(done) + "/" + fileSizeText(size) + "       " + percent + "("
            + fileSizeText(static_cast<std::int64_t>(speed)) + "/s)");
    }
}

// Toggles between pausing and resuming. A pause is shown at once, whereas a resume changes the row
// only after the manager has accepted it.
void FileUploadingCell::pauseFile()
{
    if (!netDiskModel_)
        return;
    auto& manager = NetDiskInstance::instance();
    if (!paused_) {
        pauseBtn->setTitle(kContinue);
        uploadStatus->setText(kPaused);
        manager.pauseNetDiskModel(netDiskModel_);
        paused_ = true;
        return;
    }
    // Offline the row stays paused; the message box leaves the offline text
    // to the app's own offline notice.
    if (!manager.resumeNetDiskModel(netDiskModel_)) {
        AlertBox::showMessage(kOffline, kOfflineSeconds);
        return;
    }
    // The paused text stays until the next progress report with a speed above 0 replaces it.
    pauseBtn->setTitle(kPause);
    paused_ = false;
}

// Handles the cancel button. Nothing happens to the transfer until the user confirms, as the
// dismissing action has no handler.
void FileUploadingCell::uploadingFile()
{
    if (!netDiskModel_)
        return;
    auto alert = platform::AlertController::create("", kCancelQuestion, platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create(kCancel, platform::AlertActionStyle::Cancel));
    // The transfer as it was asked about: it may finish while the question
    // is open.
    auto asked = netDiskModel_;
    // The table may let go of the cell while the question is open. Cancelling needs only the model
    // held in asked; the cell is needed just to tell its owner afterwards.
    std::weak_ptr<FileUploadingCell> weakCell = std::static_pointer_cast<FileUploadingCell>(sharedFromThis());
    alert->addAction(platform::AlertAction::create("确认", platform::AlertActionStyle::Default,
        [weakCell, asked](platform::AlertAction&) {
            // A refusal means there is nothing left to cancel, so the user gets a notice and
            // changeUploadBLock is not called.
            if (!NetDiskInstance::instance().cancelNetDiskModel(asked)) {
                auto refused = platform::AlertController::create("提示", kAlreadyFinished,
                    platform::AlertControllerStyle::Alert);
                refused->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Cancel));
                presentAlert(refused);
                return;
            }
            auto cell = weakCell.lock();
            // Runs only after a successful cancel, so the owner can update its list.
            if (cell && cell->changeUploadBLock)
                cell->changeUploadBLock(*cell);
        }));
    presentAlert(alert);
}
