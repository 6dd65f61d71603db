/*
 * Shows one name conflict of a net-disk move or copy, the incoming entry above the existing one,
 * and sends the user's choice for the whole set. The conflicts may be handed over before or after
 * the view loads, since both setDuplicateDict and viewDidLoad lead to fill. decide posts the
 * choice and, on success, runs onSuccess and takes the prompt down. bMoving has to be set before
 * fill, which words the caption by it, and must hold until the answer arrives, as the request path
 * and the success message read it again.
 */
#include "files/NetDiskCopyPromptVC.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/categories/StringToNumber.h"
#include "SDK/customViews/AlertBox.h"
#include "files/OAFileCenterFile.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <nlohmann/json.hpp>

namespace {

constexpr double kPromptWidth = 300;
// The last button ends at 252 + 28 = 280, which leaves a margin of 10 below it.
constexpr double kPromptHeight = 290;

std::shared_ptr<platform::Label> promptLabel(platform::Rect frame, double size, platform::Color color)
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setFont(platform::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

// Takes the ids of the incoming entries, not of those already in the target folder, in the order
// of the list.
Json idsOf(const Json& entries)
{
    Json ids = Json::array();
    for (const Json& entry : entries)
        ids.push_back(jsonStringAtPath(entry, "toMoveOrCopy/id"));
    return ids;
}

// An entry without a length gets a blank label rather than a made-up size.
std::string sizeText(const std::string& length)
{
    return length.empty() ? std::string() : fileSizeText(longLongValue(length));
}

} // namespace

void NetDiskCopyPromptVC::setDuplicateDict(Json dict)
{
    // Anything but an object becomes an empty one; fill then returns early and leaves the labels
    // as they were.
    duplicateDict_ = dict.is_object() ? std::move(dict) : Json::object();
    // Before loading there are no labels to write to; viewDidLoad fills them later.
    if (isViewLoaded())
        fill();
}

void NetDiskCopyPromptVC::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    auto root = view();
    root->setFrame({ { 0, 0 }, { kPromptWidth, kPromptHeight } });
    root->setBackgroundColor(platform::Color::white(1));
    root->setCornerRadius(10);
    root->setClipsToBounds(true);
    const platform::Color dark = platform::Color::rgb(51, 51, 51);
    const platform::Color grey = platform::Color::rgb(153, 153, 153);
    titleLabel = promptLabel({ { 15, 12 }, { kPromptWidth - 30, 24 } }, 16, dark);
    titleLabel->setText("目标文件夹中已有同名文件");
    titleLabel->setTextAlignment(platform::TextAlignment::Center);
    root->addSubview(titleLabel);

    actionLabel = promptLabel({ { 15, 44 }, { kPromptWidth - 30, 18 } }, 12, grey);
    newIconView = std::make_shared<platform::ImageView>(platform::Rect { { 15, 66 }, { 40, 40 } });
    newNameLabel = promptLabel({ { 65, 66 }, { kPromptWidth - 80, 20 } }, 14, dark);
    newTimeLabel = promptLabel({ { 65, 88 }, { 140, 16 } }, 12, grey);
    newSizeLabel = promptLabel({ { 205, 88 }, { 80, 16 } }, 12, grey);
    auto existCaption = promptLabel({ { 15, 116 }, { kPromptWidth - 30, 18 } }, 12, grey);
    existCaption->setText("已有的文件");
    existIconView = std::make_shared<platform::ImageView>(platform::Rect { { 15, 138 }, { 40, 40 } });
    existNameLabel = promptLabel({ { 65, 138 }, { kPromptWidth - 80, 20 } }, 14, dark);
    existTimeLabel = promptLabel({ { 65, 160 }, { 140, 16 } }, 12, grey);
    existSizeLabel = promptLabel({ { 205, 160 }, { 80, 16 } }, 12, grey);
    for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>> { actionLabel, newIconView, newNameLabel,
             newTimeLabel, newSizeLabel, existCaption, existIconView, existNameLabel, existTimeLabel, existSizeLabel })
        root->addSubview(v);

    // The buttons belong to the prompt's own view, so a strong capture would form a cycle. Locking
    // in the handler also keeps the prompt alive while its action removes that view.
    std::weak_ptr<NetDiskCopyPromptVC> weak = std::static_pointer_cast<NetDiskCopyPromptVC>(sharedFromThis());
    struct PromptButton {
        const char* title;
        double y;
        void (NetDiskCopyPromptVC::*action)();
    };
    // The tops are 30 apart and the buttons 28 high, leaving gaps of 2. The action also picks the
    // colours: cancel is grey, the others blue.
    const PromptButton buttons[] = { { kReplaceTitle, 192, &NetDiskCopyPromptVC::onReplace },
        { kKeepTitle, 222, &NetDiskCopyPromptVC::onKeep }, { kCancelTitle, 252, &NetDiskCopyPromptVC::onCancel } };
    for (const PromptButton& entry : buttons) {
        auto button = std::make_shared<platform::Button>(platform::Rect { { 15, entry.y }, { kPromptWidth - 30, 28 } });
        button->setTitle(entry.title);
        button->setTitleColor(entry.action == &NetDiskCopyPromptVC::onCancel ? dark : platform::Color::white(1));
        button->setBackgroundColor(entry.action == &NetDiskCopyPromptVC::onCancel ? platform::Color::rgb(236, 238, 240)
                                                                                 : platform::Color::rgb(0, 145, 234));
        button->setCornerRadius(8);
        button->setClipsToBounds(true);
        button->addTarget(platform::ControlEvent::TouchUpInside, [weak, action = entry.action](platform::Control&) {
            if (auto prompt = weak.lock())
                ((*prompt).*action)();
        });
        root->addSubview(button);
    }
    // Has to come last, as it writes to the labels created above.
    fill();
}

void NetDiskCopyPromptVC::fill()
{
    const Json files = jsonArrayAtPath(duplicateDict_, "files");
    const Json folders = jsonArrayAtPath(duplicateDict_, "folders");
    if (files.empty() && folders.empty())
        return;
    // Files take precedence: with two files and one folder in conflict, the first file is shown,
    // though decide sends the ids of all three. The entry refers into the local arrays, which must
    // outlive it.
    const bool isFile = !files.empty();
    const Json& entry = isFile ? files[0] : folders[0];
    // One name serves both rows, because the conflict is between entries of the same name.
    const std::string name = jsonStringAtPath(entry, "exist/name");
    const char* timeKey = isFile ? "createdAt" : "createdOrUpdatedAt";
    newNameLabel->setText(name);
    existNameLabel->setText(name);
    // A throwaway model, used only to derive the icon from the name and the folder flag.
    OAFileCenterFile model;
    model.setFileName(name);
    model.setIsFolder(!isFile);
    newIconView->setImage(bundleImage(model.getIconImageName()));
    existIconView->setImage(bundleImage(model.getIconImageName()));
    newTimeLabel->setText(formatedDateStringStyle0(jsonStringAtPath(entry, std::string("toMoveOrCopy/") + timeKey)));
    existTimeLabel->setText(formatedDateStringStyle0(jsonStringAtPath(entry, std::string("exist/") + timeKey)));
    newSizeLabel->setText(sizeText(jsonStringAtPath(entry, "toMoveOrCopy/length")));
    existSizeLabel->setText(sizeText(jsonStringAtPath(entry, "exist/length")));
    actionLabel->setText(bMoving ? "正在移动…" : "正在复制…");
}

void NetDiskCopyPromptVC::decide(const char* option)
{
    // The option goes into the query unencoded, so callers must pass a text that needs no
    // encoding.
    const std::string path = std::string(bMoving ? "onlinedisk/move/optional" : "onlinedisk/copy/optional")
        + "?option=" + option;
    const Json params = { { "from", jsonStringAtPath(duplicateDict_, "from") },
        { "to", jsonStringAtPath(duplicateDict_, "to") },
        { "folderIds", idsOf(jsonArrayAtPath(duplicateDict_, "folders")) },
        { "files", idsOf(jsonArrayAtPath(duplicateDict_, "files")) } };
    showGlobalLoading();
    // The strong reference keeps the prompt alive until the answer arrives, even if its presenter
    // has let go of it.
    auto self = std::static_pointer_cast<NetDiskCopyPromptVC>(sharedFromThis());
    // Compares the text, as two char pointers would compare by address. The result is taken now so
    // that the callback needs no pointer to the option.
    const bool replacing = std::string(option) == kReplace;
    apiRequest(path, ApiRequestMethod::POST, params,
        [self, replacing](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            hideGlobalLoading();
            // A message means failure: the prompt stays open and the user can choose again. The
            // loading sign is already gone on either path.
            if (message) {
                AlertBox::showMessage(*message, 2);
                return;
            }
            // The success message appears only when onSuccess is set; the prompt is removed in
            // both cases, after the callback has run.
            if (self->onSuccess) {
                AlertBox::showMessage(replacing ? "替换成功" : self->bMoving ? "移动成功" : "复制成功", 2);
                self->onSuccess();
            }
            removeWithContainer(self->view());
        });
}

void NetDiskCopyPromptVC::onCancel()
{
    // Cancelling sends no request and does not run onSuccess.
    removeWithContainer(view());
}
