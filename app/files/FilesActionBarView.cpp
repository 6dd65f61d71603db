/*
 * Draws the bar, keeps its own keyed copy of the selection and turns taps into calls to the owner.
 * A selection handed in and a single toggle both end in updateStatusBar, which rewrites the two
 * captions from the one map. Only the toggle path calls selectFilesChanged, so an owner can call
 * updateStatusBar from that callback without starting a loop. The list of picks is created at the
 * first opening that has something to show, then kept and refilled at each later one.
 */
#include "files/FilesActionBarView.h"

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "files/FileSelectListVC.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"

#include <nlohmann/json.hpp>

namespace {

constexpr double kBarMessageSeconds = 2;
constexpr double kBarDoneWidth = 100;

} // namespace

FilesActionBarView::FilesActionBarView(platform::Rect frame)
    : platform::View(frame)
{
    setBackgroundColor(platform::Color::white(1));
    auto line = std::make_shared<platform::View>(platform::Rect { { 0, 0 }, { frame.size.width, 0.5 } });
    line->setBackgroundColor(platform::Color::rgb(229, 229, 229));
    line->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    addSubview(line);
    viewSelectsBtn = std::make_shared<platform::Button>();
    viewSelectsBtn->setTitleColor(platform::Color::rgb(40, 136, 229));
    viewSelectsBtn->titleLabel()->setFont(platform::Font::systemFont(14));
    addSubview(viewSelectsBtn);
    doneSelLabel = std::make_shared<platform::Label>();
    doneSelLabel->setBackgroundColor(platform::Color::rgb(0, 145, 234));
    doneSelLabel->setTextColor(platform::Color::white(1));
    doneSelLabel->setFont(platform::Font::systemFont(15));
    doneSelLabel->setTextAlignment(platform::TextAlignment::Center);
    doneSelLabel->setUserInteractionEnabled(true);
    addSubview(doneSelLabel);
    // During construction shared_from_this() has no owner to hand out, so both handlers capture a
    // plain pointer and must not run once the bar is gone.
    auto* self = this;
    viewSelectsBtn->addTarget(platform::ControlEvent::TouchUpInside, [self](platform::Control&) { self->onViewSelectFiles(); });
    doneSelLabel->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
        [self](platform::GestureRecognizer&) { self->doneSelect(); }));
    updateStatusBar({});
}

void FilesActionBarView::layoutSubviews()
{
    platform::View::layoutSubviews();
    const auto size = bounds().size;
    // For a width of 375 the button spans 10 to 255 and the done label 265 to 365, leaving 10
    // between them and at the edge. The max calls keep sizes from going negative under the default
    // empty frame.
    viewSelectsBtn->setFrame({ { 10, 0 }, { std::max(0.0, size.width - kBarDoneWidth - 30), size.height } });
    doneSelLabel->setFrame({ { size.width - kBarDoneWidth - 10, 6 }, { kBarDoneWidth, std::max(0.0, size.height - 12) } });
}

void FilesActionBarView::setLable()
{
    doneSelLabel->setCornerRadius(6);
    doneSelLabel->setClipsToBounds(true);
}

void FilesActionBarView::setDoneText(std::string text)
{
    doneText_ = std::move(text);
    updateStatusBar(selectFiles_);
}

void FilesActionBarView::updateStatusBar(const Selection& files)
{
    // setDoneText and changeSelectFile pass the bar's own map, which needs no copy onto itself;
    // the captions are still rewritten.
    if (&files != &selectFiles_)
        selectFiles_ = files;
    const std::string count = std::to_string(selectFiles_.size());
    doneSelLabel->setText(doneText_ + "(" + count + ")");
    viewSelectsBtn->setTitle("查看已选的" + count + "个文件");
}

void FilesActionBarView::changeSelectFile(const FileItem& item)
{
    // Items without an id would all share the key "", so they are ignored.
    const std::string key = recordIdOfFileItem(item);
    if (key.empty())
        return;
    // Erasing comes first, so unticking works even when the maximum is reached. Only a key that
    // was not there goes on to the limit: with a maximum of 3 and three picks, a fourth shows the
    // message and returns before the owner is told. The initial maximum of 0 refuses every new
    // tick until setMaxSelectedCount is called.
    if (selectFiles_.erase(key) == 0) {
        if (static_cast<std::int64_t>(selectFiles_.size()) >= maxSelectedCount_) {
            AlertBox::showMessage("最多添加" + std::to_string(maxSelectedCount_) + "个文档!", kBarMessageSeconds);
            return;
        }
        selectFiles_[key] = item;
    }
    updateStatusBar(selectFiles_);
    if (selectFilesChanged)
        selectFilesChanged(selectFiles_);
}

void FilesActionBarView::doneSelect()
{
    if (selectDoneBlock)
        selectDoneBlock();
}

void FilesActionBarView::onViewSelectFiles()
{
    if (selectFiles_.empty()) {
        AlertBox::showMessage(kNothingSelected, kBarMessageSeconds);
        return;
    }
    if (!selectListVC_) {
        selectListVC_ = std::make_shared<FileSelectListVC>();
        // The bar owns the list controller, so its callbacks hold the bar weakly; a strong capture
        // would keep both alive forever.
        std::weak_ptr<FilesActionBarView> weak = std::static_pointer_cast<FilesActionBarView>(shared_from_this());
        selectListVC_->closeBlock = [weak] {
            if (auto bar = weak.lock())
                bar->closeList();
        };
        selectListVC_->selectFile = [weak](const FileItem& item) {
            auto bar = weak.lock();
            if (!bar)
                return;
            // The toggle runs before the notification, so an observer reading the bar's selection
            // finds it already updated.
            bar->changeSelectFile(item);
            const char* name = std::holds_alternative<std::shared_ptr<OAFileCenterFile>>(item) ? kNetDiskListChange
                                                                                              : kFileCenterListChange;
            platform::NotificationCenter::defaultCenter().post(name, bar.get(), { { "recordId", recordIdOfFileItem(item) } });
        };
    }
    // The kept list may still show the picks of an earlier opening.
    selectListVC_->setSelectedFiles(selectFiles_);
    auto listView = selectListVC_->view();
    const auto screen = platform::MainScreen::bounds().size;
    const double height = listView->frame().size.height;
    // Starts just below the screen for the slide to bring up. With a screen height of 812, a list
    // of 400 and a keyboard of 300, the top moves from 812 to 112.
    listView->setFrame({ { 0, screen.height }, { screen.width, height } });
    std::weak_ptr<FilesActionBarView> weak = std::static_pointer_cast<FilesActionBarView>(shared_from_this());
    overlay_ = showTapOverlay(listView, false, [weak](const std::shared_ptr<platform::View>&) {
        if (auto bar = weak.lock())
            bar->closeList();
    });
    // The slide holds the bar until it ends.
    auto keep = std::static_pointer_cast<FilesActionBarView>(shared_from_this());
    platform::View::animate(0.3, [keep, listView, screen, height] {
        listView->setFrame({ { 0, screen.height - keep->keyboardHeight_ - height }, { screen.width, height } });
    });
}

// Reached from the list's own close and from a tap on the overlay. The controller stays for the
// next opening, and a second call finds no overlay left to remove.
void FilesActionBarView::closeList()
{
    if (selectListVC_ && selectListVC_->isViewLoaded())
        selectListVC_->view()->removeFromSuperview();
    if (overlay_) {
        overlay_->removeFromSuperview();
        overlay_ = nullptr;
    }
}
