/*
 * Shows one row of the file centre, either a shared record or a net-disk file or folder, with an
 * optional check box and action button. The constructor builds the subviews once, and setRecord
 * then refills them from the item, which is also kept in record_. Taps go to select() and
 * onDetailAction(), which hand that kept item to the owner's callbacks. The mode flags decide both
 * which buttons are visible and where layoutSubviews places the rest, so setMode asks for a new
 * layout.
 */
#include "files/OAFileCenterRecordCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cmath>

namespace {

constexpr double kCheckWidth = 44;
constexpr double kActionWidth = 44;

std::shared_ptr<platform::Label> rowLabel(double size, platform::Color color)
{
    auto label = std::make_shared<platform::Label>();
    label->setFont(platform::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

} // namespace

OAFileCenterRecordCell::OAFileCenterRecordCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    auto content = contentView();
    fileTypeImageView = std::make_shared<platform::ImageView>();
    fileNameLabel = rowLabel(16, platform::Color::rgb(51, 51, 51));
    fileSizeLabel = rowLabel(12, platform::Color::rgb(153, 153, 153));
    fileSizeLabel->setTextAlignment(platform::TextAlignment::Right);
    lastRecordTimeLabel = rowLabel(12, platform::Color::rgb(153, 153, 153));
    recordSourceLabel = rowLabel(12, platform::Color::rgb(153, 153, 153));
    checkBox = std::make_shared<platform::Button>();
    checkBox->setImage(bundleImage(kUncheckedImage));
    actionButton = std::make_shared<platform::Button>();
    actionButton->setImage(bundleImage("netdisk_more"));
    actionButton->setAccessibilityLabel("操作");
    seperatorView = std::make_shared<platform::View>();
    seperatorView->setBackgroundColor(platform::Color::rgb(229, 229, 229));
    for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>> { fileTypeImageView, fileNameLabel,
             fileSizeLabel, lastRecordTimeLabel, recordSourceLabel, checkBox, actionButton, seperatorView })
        content->addSubview(v);
    // The handlers hold a bare pointer, so the buttons do not keep the cell alive; they may fire
    // only while the cell exists.
    auto* self = this;
    checkBox->addTarget(platform::ControlEvent::TouchUpInside, [self](platform::Control&) { self->select(); });
    actionButton->addTarget(platform::ControlEvent::TouchUpInside, [self](platform::Control&) { self->onDetailAction(); });
    // Has to follow the creation of the buttons, since it hides both of them through their
    // pointers.
    setMode(false, false);
}

// Gives null for a null item and for a record without a file, so callers have to check the result.
std::shared_ptr<OAFileCenterFile> OAFileCenterRecordCell::getFile() const
{
    if (auto* file = std::get_if<std::shared_ptr<OAFileCenterFile>>(&record_))
        return *file;
    const auto& record = std::get<std::shared_ptr<OAFileCenterRecord>>(record_);
    return record ? record->file() : nullptr;
}

bool OAFileCenterRecordCell::isFolder() const
{
    auto file = getFile();
    return file && file->isFolder();
}

// The formatter takes milliseconds as text, so the seconds are scaled and rounded first:
// 1700000000.5 becomes "1700000000500". No date gives an empty string.
std::string OAFileCenterRecordCell::getTimeString(std::optional<double> date)
{
    if (!date)
        return {};
    return formatedDateStringStyleFull(std::to_string(static_cast<long long>(std::llround(*date * 1000))));
}

void OAFileCenterRecordCell::setRecord(const Item& item)
{
    // Kept before the early return below, so the callbacks get the current item even when the row
    // is blank.
    record_ = item;
    std::shared_ptr<OAFileCenterFile> file;
    // A null pointer inside the item passes neither branch, leaves file null and ends in the blank
    // row.
    if (auto* record = std::get_if<std::shared_ptr<OAFileCenterRecord>>(&item); record && *record) {
        recordSourceLabel->setText((*record)->formatSourceDescription());
        lastRecordTimeLabel->setText(getTimeString((*record)->createdTime()));
        file = (*record)->file();
    } else if (auto* netDisk = std::get_if<std::shared_ptr<OAFileCenterFile>>(&item); netDisk && *netDisk) {
        file = *netDisk;
        auto creator = ContactLookup::getUserWithId(file->creatorId());
        const std::string name = creator ? creator->fullName() : std::string();
        // A creator who is not found, or whose full name is empty, is shown as the system. With
        // name X and a download count of 12 the text is "来自X     12人下载".
        std::string source = name.empty() ? std::string("来自系统") : "来自" + name;
        if (!file->downloadTimes().empty())
            source += "     " + file->downloadTimes() + "人下载";
        recordSourceLabel->setText(source);
        lastRecordTimeLabel->setText(getTimeString(file->fileCreatedTime()));
    }
    // A record without a file has already set its source and time above; they are cleared here
    // with the rest, so a reused cell shows nothing from its last item.
    if (!file) {
        fileTypeImageView->setImage(nullptr);
        for (const auto& label : { fileNameLabel, fileSizeLabel, lastRecordTimeLabel, recordSourceLabel })
            label->setText("");
        return;
    }
    fileTypeImageView->setImage(bundleImage(file->getIconImageName()));
    fileNameLabel->setText(file->fileName());
    // Read out, and found by the console, by the file it ticks.
    checkBox->setAccessibilityLabel("选择" + file->fileName());
    // Folders show an empty size, which also wipes the size left by an earlier file in a reused
    // cell.
    fileSizeLabel->setText(file->isFolder() ? std::string() : fileSizeText(file->fileSize()));
}

void OAFileCenterRecordCell::setIsRecordSelected(bool selected)
{
    // While selection is disabled the call is dropped, and the earlier state and image stay. To
    // change the tick, enable selection first.
    if (isRecordSelectionDisabled_)
        return;
    isRecordSelected_ = selected;
    checkBox->setImage(bundleImage(selected ? kCheckedImage : kUncheckedImage));
}

void OAFileCenterRecordCell::setIsRecordSelectionDisabled(bool disabled)
{
    isRecordSelectionDisabled_ = disabled;
    // Uses the same condition as setMode, so the box shows only in select mode with selection
    // enabled, whichever of the two is called last. The tick itself is untouched.
    checkBox->setHidden(disabled || !selectMode_);
}

void OAFileCenterRecordCell::setShowSeperator(bool show)
{
    seperatorView->setHidden(!show);
}

void OAFileCenterRecordCell::setBGrayMode(bool gray)
{
    bGrayMode_ = gray;
    // The alpha is set on the content view, so the whole row fades together and the labels keep
    // their own colours.
    contentView()->setAlpha(gray ? 0.5 : 1.0);
}

void OAFileCenterRecordCell::setMode(bool selectMode, bool showAction)
{
    selectMode_ = selectMode;
    showAction_ = showAction;
    checkBox->setHidden(!selectMode || isRecordSelectionDisabled_);
    actionButton->setHidden(!showAction);
    // The left offset and the right margin depend on the two flags, so hiding the buttons alone
    // would leave the texts at their old places.
    setNeedsLayout();
}

// Does not flip the tick: the callback's owner decides and calls setIsRecordSelected. The disabled
// check also covers calls that do not come from the button.
void OAFileCenterRecordCell::select()
{
    if (isRecordSelectionDisabled_)
        return;
    if (selectBlock_)
        selectBlock_(record_);
}

// Disabled selection does not stop this action; it depends only on a callback being set.
void OAFileCenterRecordCell::onDetailAction()
{
    if (detailAction_)
        detailAction_(record_);
}

void OAFileCenterRecordCell::layoutSubviews()
{
    // The base class lays out first, so that the content view's bounds are read after its work.
    platform::TableViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    const double width = bounds.size.width;
    const double height = bounds.size.height;
    double left = 0;
    if (selectMode_) {
        checkBox->setFrame({ { 0, 0 }, { kCheckWidth, height } });
        // The texts move by 39, not 44, so the icon's own margin of 12 starts slightly inside the
        // check box area.
        left = kCheckWidth - 5;
    }
    // At width 320 with both buttons shown, left is 39 and right is 280: the icon starts at 51,
    // the texts at 107, and the name is 173 wide. With neither, right is 310, the texts start at
    // 68 and the name is 242 wide.
    const double right = width - (showAction_ ? 40 : 10);
    fileTypeImageView->setFrame({ { left + 12, (height - 44) / 2 }, { 44, 44 } });
    const double textLeft = left + 68;
    fileNameLabel->setFrame({ { textLeft, 12 }, { right - textLeft, 22 } });
    // Stops 70 short of the right edge, which is exactly the width given to the size label on the
    // same line, so the two do not overlap.
    recordSourceLabel->setFrame({ { textLeft, 36 }, { right - textLeft - 70, 16 } });
    fileSizeLabel->setFrame({ { right - 70, 36 }, { 70, 16 } });
    // The last text line ends at 70, so a row needs at least that height to show it in full.
    lastRecordTimeLabel->setFrame({ { textLeft, 54 }, { right - textLeft, 16 } });
    actionButton->setFrame({ { width - kActionWidth, 0 }, { kActionWidth, height } });
    seperatorView->setFrame({ { textLeft, height - 0.5 }, { width - textLeft, 0.5 } });
}
